# dash_add_layer(<name> SOURCES <files> [USES <layers and libraries>])
#
# One folder of src/ as an object library. Linking `dash::<name>` brings its objects and those of all it uses.
function(dash_add_layer name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES")
    add_library(dash_${name}_objects OBJECT ${arg_SOURCES})
    target_include_directories(dash_${name}_objects PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
    target_link_libraries(dash_${name}_objects PUBLIC ${arg_USES})

    # An object library hands its objects only to what links it directly; this wrapper passes them on.
    add_library(dash_${name} INTERFACE)
    target_link_libraries(dash_${name} INTERFACE dash_${name}_objects $<TARGET_OBJECTS:dash_${name}_objects>)
    add_library(dash::${name} ALIAS dash_${name})
endfunction()
