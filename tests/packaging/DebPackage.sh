#!/usr/bin/env bash
# The Debian package as a user meets it: installed with dpkg -i, the tool run
# from /usr/bin, the plug-ins loaded from where hosts look, everything it
# needs at run time named in Depends, and dpkg -r leaving nothing behind.
#   DebPackage.sh DEB VERSION HOST_TEST LV2_CHECK LV2_URI WORK
# The install happens in a throw-away root: this machine's own file system under
# an overlay whose changes live in memory, in a mount namespace of its own, so
# the machine is never changed (not even when the test fails half-way) and two
# checkouts can run the test at once. Needs root (CI is); otherwise it skips.
set -euo pipefail
deb=$1 version=$2 host_test=$3 lv2_check=$4 lv2_uri=$5 work=$6

if [ "${7:-}" != --in-root ]; then
    name=vorlane_${version}_amd64.deb
    [ -f "$deb" ] || { echo "FAIL: no package at $deb (scripts/package builds it)"; exit 1; }
    [ "$(basename "$deb")" = "$name" ] || { echo "FAIL: the package is $(basename "$deb"), not $name"; exit 1; }
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || { echo "FAIL: package version $(dpkg-deb -f "$deb" Version)"; exit 1; }
    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIPPED: installing a package needs root (CI runs as root)"
        exit 0
    fi
    # A private mount namespace needs / to be a mount point; inside a plain chroot
    # it is not, and mounts made there could reach the machine's own tree.
    if ! mountpoint -q /; then
        echo "SKIPPED: / is not a mount point here (a chroot?), so the throw-away root cannot be made private"
        exit 0
    fi
    rm -rf "$work"
    mkdir -p "$work"
    script=$(readlink -f "$0") host_test=$(readlink -f "$host_test") lv2_check=$(readlink -f "$lv2_check")
    exec unshare --mount --propagation private bash -c '
        set -e
        mount -t tmpfs -o size=4g vorlane-deb-test "$1"
        mkdir "$1/root" "$1/upper" "$1/scratch"
        mount -t overlay overlay -o "lowerdir=/,upperdir=$1/upper,workdir=$1/scratch" "$1/root"
        mount -t proc proc "$1/root/proc"
        mount --rbind /dev "$1/root/dev"
        mount -t tmpfs tmpfs "$1/root/tmp"
        cp "$2" "$1/root/tmp/"
        # The test'"'"'s own programs, wherever the checkout is (a folder in /tmp, another disk).
        for program in "$3" "$5" "$6"; do
            mkdir -p "$1/root$(dirname "$program")"
            mount --bind "$(dirname "$program")" "$1/root$(dirname "$program")"
        done
        exec chroot "$1/root" bash "$3" "/tmp/$(basename "$2")" "${@:4}"' \
        mount-root "$work" "$deb" "$script" "$version" "$host_test" "$lv2_check" "$lv2_uri" /tmp --in-root
fi

# In the throw-away root from here on.
fail() { echo "FAIL: $*"; exit 1; }
export HOME=/tmp/home
mkdir -p "$HOME"
cd /tmp
shopt -s nullglob
list_system() { find /usr /etc /opt /var/lib/dpkg/info -xdev 2> /dev/null | LC_ALL=C sort; }
list_system > before.txt
dpkg-query -W vorlane > /dev/null 2>&1 && fail "vorlane is already installed on this machine"

dpkg -i "$deb" || fail "dpkg -i failed (its Depends are installed by scripts/setup and scripts/package)"
dpkg-query -W -f '${Status}\n' vorlane | grep -q 'install ok installed' || fail "vorlane is not installed"
dpkg -L vorlane | LC_ALL=C sort > files.txt

# Where hosts and users look.
vst3=/usr/lib/vst3/Vorlane.vst3/Contents/x86_64-linux/Vorlane.so
lv2=/usr/lib/lv2/Vorlane.lv2
for file in "$vst3" "$lv2/libVorlane.so" "$lv2/manifest.ttl" /usr/bin/vorlane /usr/bin/vorlane-standalone \
            /usr/share/applications/vorlane-standalone.desktop /usr/share/man/man1/vorlane.1.gz \
            /usr/share/doc/vorlane/copyright /usr/share/doc/vorlane/Vorlane-manual.html; do
    [ -s "$file" ] || fail "$file is missing"
done
[ "$(command -v vorlane)" = /usr/bin/vorlane ] || fail "vorlane on PATH is $(command -v vorlane)"
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/vorlane-standalone.desktop)
command -v "${exec_line%% *}" > /dev/null || fail "the desktop entry runs '$exec_line', which is not on PATH"
zcat /usr/share/man/man1/vorlane.1.gz > man.txt
grep -q "vorlane $version" man.txt || fail "the man page does not name version $version"
grep -q "Vorlane $version" /usr/share/doc/vorlane/Vorlane-manual.html || fail "the manual does not name version $version"

# Depends: every library a binary links or opens at run time, and every font
# the face resolves (ui/Fonts.cpp), belongs to a package the package names.
depends=$(dpkg-deb -f "$deb" Depends Recommends | tr ',|' '\n\n' | sed 's/(.*//; s/^[A-Za-z-]*: //; s/ //g' | sort -u)
named() { grep -qx "$1" <<< "$depends"; }
for binary in "$vst3" "$lv2/libVorlane.so" /usr/bin/vorlane /usr/bin/vorlane-standalone; do
    ldd "$binary" | grep -q 'not found' && fail "$binary: $(ldd "$binary" | grep 'not found')"
    for library in $(strings "$binary" | grep -E '^lib[A-Za-z0-9_+-]+\.so\.[0-9]+$' | sort -u); do
        path=$(ldconfig -p | awk -v l="$library" '$1 == l && /x86-64/ && path == "" { path = $NF } END { print path }')
        [ -n "$path" ] || fail "$binary opens $library, which is not installed"
        package=$(dpkg -S "$(readlink -f "$path")" "$path" 2> /dev/null | sed -n '1s/:.*//p' || true)
        named "$package" || fail "$binary needs $library from $package, which the package does not name"
    done
done
for font in "Liberation Sans:style=Regular" "Liberation Sans:style=Bold" "Liberation Mono:style=Regular" \
            "DejaVu Sans:style=Condensed Bold"; do
    file=$(fc-match -f '%{file}' "$font")
    package=$(dpkg -S "$file" | sed -n '1s/:.*//p')
    named "$package" || fail "the face's font $font is $file from $package, which the package does not name"
done

# The tool from /usr/bin; the VST3 module through JUCE's hosting, as a DAW loads
# it; the LV2 manifest as LV2 hosts read it.
[ "$(vorlane --version)" = "vorlane $version" ] || fail "vorlane --version printed '$(vorlane --version)'"
vorlane demo --out demo > demo.txt || { cat demo.txt; fail "vorlane demo failed"; }
grep -q "\"vorlaneVersion\": \"$version\"" demo/report.json || fail "the demo's report does not name $version"
vorlane master demo/demo-input.wav --out-dir batch > batch.txt 2>&1 || { cat batch.txt; fail "a batch master failed"; }
"$host_test" "$vst3" --gtest_filter='Vst3Host.Identity:Vst3Host.ParametersInTableOrderPlusBypass:Vst3Host.*Output*' \
    > host.txt 2>&1 || { cat host.txt; fail "the host test failed on $vst3"; }
grep -q PASSED host.txt || { cat host.txt; fail "the host test ran nothing"; }
cmake -DMANIFEST="$lv2/manifest.ttl" -DURI="$lv2_uri" -P "$lv2_check" || fail "the LV2 manifest"

dpkg -r vorlane || fail "dpkg -r failed"
for file in $(cat files.txt); do
    [ "$file" = /. ] || [ -d "$file" ] || [ ! -e "$file" ] || fail "dpkg -r left $file"
done
[ ! -e /usr/lib/vst3/Vorlane.vst3 ] && [ ! -e "$lv2" ] || fail "dpkg -r left a plug-in bundle"
list_system > after.txt
diff before.txt after.txt > left.txt || { cat left.txt; fail "the system's files differ after dpkg -r"; }
echo "PASSED: installed $(wc -l < files.txt) paths, ran vorlane demo, a batch master and the VST3 host test from them, dpkg -r removed them all"
