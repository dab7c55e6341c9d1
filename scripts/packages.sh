# Sourced by the other scripts: the Debian packages that each job needs, and how to get the missing ones.

BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libcurl4-openssl-dev libxml2-dev libjsoncpp-dev)
CLIP_PACKAGES=(ffmpeg python3)
TEST_PACKAGES=(libgtest-dev libgmock-dev libcpp-httplib-dev libssl-dev openssl ffmpeg)
BENCH_PACKAGES=(nginx-light curl libxml2-utils time)
# The versioned multilib package: the unversioned one conflicts with every cross compiler, the armhf one among them.
I386_PACKAGES=(g++-12-multilib qemu-user libcurl4-openssl-dev:i386 libxml2-dev:i386 libjsoncpp-dev:i386
               libgtest-dev:i386 libgmock-dev:i386 libcpp-httplib-dev:i386 libssl-dev:i386)
ARMHF_PACKAGES=(g++-arm-linux-gnueabihf qemu-user libcurl4-openssl-dev:armhf libxml2-dev:armhf libjsoncpp-dev:armhf
                libgtest-dev:armhf libgmock-dev:armhf libcpp-httplib-dev:armhf libssl-dev:armhf)
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

is_installed() {
    local wanted="${1#*:}"
    [[ $1 == *:* ]] || wanted="($(dpkg --print-architecture)|all)"
    dpkg-query -W -f='${db:Status-Status} ${Architecture}\n' "${1%:*}" 2>/dev/null | grep -Ex "installed $wanted" >/dev/null
}

install_missing() {
    local package missing=()
    for package in "$@"; do
        is_installed "$package" || missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0

    echo "Installing ${missing[*]}"
    local arch
    for arch in i386 armhf; do
        if [[ ${missing[*]} == *:$arch* ]]; then as_root dpkg --add-architecture "$arch"; fi
    done
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
