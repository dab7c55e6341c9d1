# The library, its header, a pkg-config file and a CMake package. All of it can be moved to another prefix.
include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/dashengine)
set(pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS dashengine EXPORT dashengine INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/dashengine TYPE INCLUDE)

# The library's own dependencies are private, so the exported target is the whole package.
install(EXPORT dashengine FILE dashengineConfig.cmake NAMESPACE dashengine:: DESTINATION ${package_dir})
write_basic_package_version_file(dashengineConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/dashengineConfigVersion.cmake DESTINATION ${package_dir})

file(RELATIVE_PATH pkgconfig_to_lib ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH pkgconfig_to_include ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/dashengine.pc.in dashengine.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dashengine.pc DESTINATION ${pkgconfig_dir})
