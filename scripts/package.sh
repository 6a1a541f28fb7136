#!/usr/bin/env bash
# Builds the Debian package, build/release/quillbox_<version>_<arch>.deb, and checks it:
#   - lintian finds no errors (its warnings and notes are printed);
#   - apt could install it here, every dependency found in the archive;
#   - it installs into a scratch root where its programs run (tests/packaging/deb-install.sh).
# Install it with:  sudo apt install ./build/release/quillbox_*.deb
# JOBS=N limits the build to N jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --package
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# Debian's own build flags, hardening included, as a Debian package of the program would have.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake --preset release \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake --build --preset release -j "$jobs"
rm -f build/release/quillbox_*.deb
(cd build/release && cpack)
deb=$(ls build/release/quillbox_*.deb)

echo "== lintian $deb"
status=0
lintian --fail-on error --info "$deb" >build/release/lintian.log 2>&1 || status=$?
grep -v '^running with root privileges' build/release/lintian.log || true
if [ "$status" -ne 0 ]; then
    echo "lintian found errors in $deb" >&2
    exit 1
fi

echo "== apt-get install --simulate $deb"
apt-get install --simulate "./$deb" >/dev/null

echo "== tests/packaging/deb-install.sh $deb"
tests/packaging/deb-install.sh "$deb"
echo "$deb"
