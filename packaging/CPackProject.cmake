# Read by cpack when it makes the packages, after its configuration and any
# -D CPACK_PACKAGE_VERSION=... given on its command line: what depends on the
# version of the packages being made.
set(CPACK_DEBIAN_DEMO_PACKAGE_DEPENDS "jyx (= ${CPACK_PACKAGE_VERSION})")
