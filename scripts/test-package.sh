#!/usr/bin/env bash
# The Debian packages, tested as an office would use them. Runs after the build
# (scripts/test.sh calls it), as root:
#  1. makes the packages from the build tree twice, at the project's version and
#     at a next version, as an upgrade would bring them;
#  2. checks with dpkg-deb what each package holds, its desktop entry and its
#     dependencies, and lints the packages (lintian: no errors);
#  3. installs them with apt into a fresh Debian 12 root made with debootstrap,
#     starts Jyx there through the desktop entry's command under Xvfb and logs
#     in on the delivered database, upgrades to the next version and checks the
#     database byte for byte, removes (the data stays) and purges (it goes).
# --quick leaves out step 3, which takes a few minutes and a download.
# --prepare-root only makes the pristine Debian root of step 3 (kept for later
# runs), so that scripts/test.sh can fetch it while the program builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${JYX_BUILD_DIR:-$root/build}
work=$build/package-test
quick=0
prepare_only=0
[ "${1:-}" = --quick ] && quick=1
[ "${1:-}" = --prepare-root ] && prepare_only=1

if [ "$(id -u)" -ne 0 ]; then
    echo "test-package.sh: needs root (it installs packages into a fresh root)" >&2
    exit 1
fi

# Tools of these tests only; the build and the program need none of them.
tools=(lintian desktop-file-utils)
[ $quick -eq 1 ] || tools+=(debootstrap xvfb xauth xdotool sqlcipher)
missing=()
for p in "${tools[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The pristine Debian 12 root of step 3, made once and kept for later runs
# on this machine; every run starts from a fresh copy of it.
base=$work/bookworm-minbase.tar
make_base() {
    [ -f "$base" ] && return 0
    local mirror
    mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
    mirror=${mirror:-http://deb.debian.org/debian}
    mkdir -p "$work"
    rm -rf "$work/base"
    debootstrap --variant=minbase bookworm "$work/base" "$mirror" >"$work/debootstrap.log"
    tar -C "$work/base" -cf "$base.part" . && mv "$base.part" "$base"
    rm -rf "$work/base"
}
if [ $prepare_only -eq 1 ]; then
    make_base
    echo "package: fresh Debian root prepared in ${SECONDS}s"
    exit 0
fi

passed=0
failed=0
# expect DESCRIPTION COMMAND...: one check; a failure is counted, the tests go on.
expect() {
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $what" >&2
    fi
}

# --- 1. the packages ---------------------------------------------------------
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
next="$version+next1"
rm -rf "$work/packages"
mkdir -p "$work/packages/$version" "$work/packages/$next"
make_packages() {
    local log=$work/cpack-$1.log
    cpack --config "$build/CPackConfig.cmake" -B "$work/packages/$1" -D CPACK_PACKAGE_VERSION="$1" \
        >"$log" 2>&1 || { cat "$log" >&2; return 1; }
}
# Both versions at once: each works in its own output folder.
make_packages "$version" &
first=$!
make_packages "$next" || exit 1
wait "$first" || exit 1
deb() { echo "$work/packages/$2/$1_$2_amd64.deb"; }
jyx=$(deb jyx "$version")
server=$(deb jyx-record-server "$version")
demo=$(deb jyx-demo "$version")

echo "package: built $version and $next in ${SECONDS}s"

# --- 2. contents, desktop entry, dependencies, lintian -------------------------
files() { dpkg-deb --fsys-tarfile "$1" | tar -t | sed 's|^\./|/|'; }
holds() {
    local list
    list=$(files "$1")
    shift
    for path in "$@"; do
        grep -qxF "$path" <<<"$list" || { echo "missing $path" >&2; return 1; }
    done
}
holds_none() { ! files "$1" | grep -E "$2"; }
depends() {
    local field
    field=$(dpkg-deb -f "$1" Depends)
    shift
    for dep in "$@"; do
        grep -qE "(^|, )$dep( |,|$)" <<<"$field" || { echo "no dependency $dep in: $field" >&2; return 1; }
    done
}

icons=()
for size in 16 22 24 32 48 64 128 256; do
    icons+=("/usr/share/icons/hicolor/${size}x${size}/apps/jyx.png")
done
expect "jyx holds the program, jyx-admin, data, settings, entry and icons" holds "$jyx" \
    /usr/bin/jyx /usr/bin/jyx-admin /usr/lib/jyx/jyx /usr/lib/jyx/jyx-admin /usr/lib/jyx/libkavra.so \
    /usr/lib/jyx/data /usr/share/jyx/image/logo.png /usr/share/jyx/fonts/fonts.conf \
    /usr/share/jyx/fonts/JyxSerifCJKsc-Regular.otf /usr/share/jyx/fonts/JyxSansCJKsc-Bold.otf \
    /usr/share/jyx/data/delivered.json /usr/share/jyx/法律/ /etc/jyx/server.conf \
    /etc/jyx/cardreader.conf /etc/jyx/camera.conf /etc/jyx/dictation.conf /etc/jyx/signature.conf \
    /usr/share/applications/jyx.desktop \
    /usr/share/doc/jyx/copyright /usr/share/man/man1/jyx.1.gz "${icons[@]}"
expect "jyx-record-server holds the server and its unit" holds "$server" \
    /usr/lib/jyx/record-server /usr/sbin/jyx-record-server /lib/systemd/system/jyx-record-server.service \
    /etc/default/jyx-record-server /usr/share/jyx-record-server/kinds.json
expect "jyx-demo holds the stand-ins" holds "$demo" \
    /usr/lib/jyx/demo/libjyx-cardsim.so /usr/lib/jyx/demo/jyx-cardreader \
    /usr/lib/jyx/demo/libjyx-speechsim.so /usr/share/doc/jyx-demo/examples/cardreader.conf \
    /usr/share/doc/jyx-demo/examples/dictation.conf /usr/lib/jyx/demo/jyx-signservice \
    /usr/lib/jyx/demo/jyx-signpad /usr/lib/jyx/demo/jyx-doccamera \
    /usr/share/doc/jyx-demo/examples/signature.conf
# Stand-ins and the server stay out of the program's package and the reverse.
expect "no stand-in or server in jyx" holds_none "$jyx" 'sim\.so|cardreader$|/demo/|record-server'
expect "only the server in jyx-record-server" holds_none "$server" '/usr/bin/|/lib/jyx/jyx|libkavra|/demo/'
expect "only stand-ins in jyx-demo" \
    holds_none "$demo" '^/usr/lib/jyx/[^/]+$|^/usr/(s?bin|share/applications)/'

expect "jyx depends on its libraries, fonts, voice and media elements" depends "$jyx" \
    libqt6widgets6 libqt6gui6 libqt6multimedia6 libqt6printsupport6 libqt6network6 \
    libsqlcipher0 libespeak-ng1 libcurl4 libzip4 libqrencode4 libjsoncpp25 adduser fontconfig \
    fonts-noto-cjk fonts-arphic-ukai fonts-arphic-uming espeak-ng-data \
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-alsa gstreamer1.0-plugins-bad \
    gstreamer1.0-libav libgstreamer1.0-0
expect "jyx-record-server depends on its libraries only" depends "$server" \
    libcpp-httplib0.11 libsqlcipher0 libjsoncpp25 libpqxx-6.4 libpq5
expect "jyx-record-server needs no widgets" \
    bash -c "! dpkg-deb -f '$server' Depends | grep -q libqt6widgets6"
expect "jyx-demo depends on jyx of its own version" \
    bash -c "dpkg-deb -f '$(deb jyx-demo "$next")' Depends | grep -qF 'jyx (= $next)'"
expect "jyx lists its settings as conffiles" \
    bash -c "dpkg-deb -I '$jyx' conffiles | sort | diff - <(printf '/etc/jyx/%s\n' camera.conf cardreader.conf dictation.conf print.conf server.conf signature.conf)"

entry=$work/jyx.desktop
dpkg-deb --fsys-tarfile "$jyx" | tar -xO ./usr/share/applications/jyx.desktop >"$entry"
expect "the desktop entry is valid" desktop-file-validate "$entry"
expect "the desktop entry names Jyx in Chinese, starts jyx with its icon, in Office" \
    grep -qxE 'Name=Jyx 笔录系统' "$entry"
expect "the desktop entry's comment is Chinese" grep -qxF 'Comment=制作、保存和打印询问笔录' "$entry"
expect "the desktop entry starts jyx" grep -qxF 'Exec=jyx' "$entry"
expect "the desktop entry's icon" grep -qxF 'Icon=jyx' "$entry"
expect "the desktop entry's categories" grep -qE '^Categories=.*Office;' "$entry"

expect "lintian finds no error" lintian --fail-on error "$jyx" "$server" "$demo"

# --- 3. a fresh Debian 12 -----------------------------------------------------
fresh_root_tests() {
    local R=$work/root
    make_base
    umount "$R/proc" 2>/dev/null || true
    if mountpoint -q "$R/proc" 2>/dev/null; then
        echo "test-package.sh: $R/proc is still mounted" >&2
        return 1
    fi
    rm -rf --one-file-system "$R"
    mkdir -p "$R"
    tar -C "$R" -xf "$base"
    # The machine's own sources (with its updates), no services started by
    # packages, and the packages apt fetched here already.
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        rm -f "$R/etc/apt/sources.list"
        cp /etc/apt/sources.list.d/debian.sources "$R/etc/apt/sources.list.d/"
    fi
    printf '#!/bin/sh\nexit 101\n' >"$R/usr/sbin/policy-rc.d"
    chmod 755 "$R/usr/sbin/policy-rc.d"
    cp -al /var/cache/apt/archives/*.deb "$R/var/cache/apt/archives/" 2>/dev/null || true
    mkdir -p "$R/debs/$version" "$R/debs/$next"
    cp "$work/packages/$version"/*.deb "$R/debs/$version/"
    cp "$work/packages/$next"/*.deb "$R/debs/$next/"

    local xvfb_pid="" program_pid=""
    cleanup_root() {
        [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
        [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
        umount "$R/proc" 2>/dev/null || true
    }
    trap cleanup_root EXIT
    mount -t proc proc "$R/proc"
    in_root() { chroot "$R" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
    apt_in_root() { in_root apt-get -q -y --no-install-recommends "$@" </dev/null >>"$work/apt.log" 2>&1; }

    echo "package: fresh root ready at ${SECONDS}s"
    : >"$work/apt.log"
    expect "apt reads the package lists" apt_in_root update
    expect "apt installs the three packages with their dependencies" apt_in_root install "/debs/$version/jyx_${version}_amd64.deb" \
        "/debs/$version/jyx-demo_${version}_amd64.deb" "/debs/$version/jyx-record-server_${version}_amd64.deb"
    local home=$R/var/lib/jyx db=$R/var/lib/jyx/SysReg.db jyx_gid
    jyx_gid=$(in_root getent group jyx | cut -d: -f3)
    expect "the program directory belongs to group jyx, closed to others" \
        bash -c "[ \"\$(stat -c '%a %u %g' '$home')\" = '2770 0 $jyx_gid' ]"
    expect "the delivered database is there, for group jyx" \
        bash -c "[ \"\$(stat -c '%a %u %g' '$db')\" = '660 0 $jyx_gid' ]"
    expect "jyx-admin reads the delivered database" \
        bash -c "chroot '$R' jyx-admin info /var/lib/jyx/SysReg.db | grep -qE '^jyx_location[[:space:]]+[1-9]'"
    expect "jyx-admin finds the delivered data beside itself" \
        in_root sh -c 'jyx-admin create-db /tmp/again.db >/dev/null && rm /tmp/again.db'
    # Links are followed inside the fresh root.
    expect "the working folders and links are there" in_root sh -c '
        cd /var/lib/jyx || exit 1
        for f in 导出文档 视频照片 法律 告知书 社区矫正笔录 社区矫正文书; do [ -d "$f" ] || exit 1; done
        [ -f 法律/*.rtf ] && [ -f image/logo.png ] && [ -f fonts/fonts.conf ] &&
        for f in server.conf cardreader.conf camera.conf dictation.conf print.conf signature.conf; do [ -f "$f" ] || exit 1; done'
    expect "the demo's examples name libraries and programs that are there" in_root sh -c '
        for f in /usr/share/doc/jyx-demo/examples/*.conf; do
            named=$(sed -n "s/^\(library\|pad_program\|camera_program\)=//p" "$f")
            [ -n "$named" ] || exit 1
            for file in $named; do [ -f "$file" ] || exit 1; done
        done'

    expect "the record server runs and its unit is not enabled" bash -c "
        chroot '$R' /usr/sbin/jyx-record-server --help >/dev/null 2>&1 &&
        [ -f '$R'/lib/systemd/system/jyx-record-server.service ] &&
        ! ls '$R'/etc/systemd/system/*.wants/jyx-record-server.service 2>/dev/null"
    expect "the record server's options reach it from the default file, a database included" bash -c "
        grep -q '^ExecStart=.*\\\$OPTIONS' '$R'/lib/systemd/system/jyx-record-server.service &&
        grep -q '^EnvironmentFile=-/etc/default/jyx-record-server' '$R'/lib/systemd/system/jyx-record-server.service &&
        grep -q -- '--database' '$R'/etc/default/jyx-record-server &&
        chroot '$R' /usr/sbin/jyx-record-server --port 0 --file-port -1 --data /tmp/rs \
            --database 'host=127.0.0.1 port=1 connect_timeout=2' 2>&1 |
            grep -q 'cannot connect to the database'"

    echo "package: installed at ${SECONDS}s"
    # An officer starts Jyx from the menu: the desktop entry's command, on a
    # screen the officer's session gives it, and logs in as the administrator.
    in_root useradd -m officer
    in_root adduser --quiet officer jyx
    local uid gid exec_line display
    uid=$(in_root id -u officer)
    gid=$(in_root id -g officer)
    exec_line=$(sed -n 's/^Exec=//p' "$R/usr/share/applications/jyx.desktop" | sed 's/ *%[fFuUik]//g')
    # The program inside reaches the screen through the server's abstract
    # socket, which needs no path in the fresh root.
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        display=$(head -1 "$work/display")
        [ -z "$display" ] || break
        sleep 0.2
    done
    start_jyx() {
        rm -f "$R/tmp/prompts.log"
        chroot --userspec="$uid:$gid" --groups="$jyx_gid" "$R" \
            env -i PATH=/usr/bin:/bin HOME=/home/officer LANG=C.UTF-8 DISPLAY=":$display" \
            JYX_PROMPT_LOG=/tmp/prompts.log sh -c "cd && exec $exec_line" >>"$work/jyx.log" 2>&1 &
        program_pid=$!
    }
    # Waits for a window of the program whose name matches, gives it the
    # keyboard and types a key.
    window_then_key() {
        DISPLAY=":$display" timeout 60 \
            xdotool search --sync --onlyvisible --name "$1" windowfocus --sync key "$2"
    }
    stop_jyx() {
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
        program_pid=""
    }
    : >"$work/jyx.log"
    start_jyx
    expect "the menu entry starts Jyx at its login form" window_then_key 'Orvane笔录系统' Return
    expect "the administrator logs in on the delivered database and the main window opens" \
        bash -c "DISPLAY=':$display' timeout 60 xdotool search --sync --onlyvisible --name '烟草专卖办案笔录' >/dev/null"
    expect "no message came up" bash -c "[ ! -s '$R/tmp/prompts.log' ]"
    stop_jyx

    # A transcript saved before the upgrade; settings the office changed.
    local sql="PRAGMA key='pem@tob';"
    sqlcipher "$db" "$sql insert into jyx_content(jyx_id,jyx_answername,jyx_content) values('upgrade-1','张三','问：升级前保存的笔录。');" >/dev/null
    echo '# timeout=30   (changed by the office)' >>"$R/etc/jyx/server.conf"
    local before settings
    before=$(sha256sum <"$db")
    settings=$(sha256sum <"$R/etc/jyx/server.conf")
    expect "the upgrade to the next version installs" apt_in_root install "/debs/$next/jyx_${next}_amd64.deb" \
        "/debs/$next/jyx-demo_${next}_amd64.deb" "/debs/$next/jyx-record-server_${next}_amd64.deb"
    expect "the upgraded package is the next version" \
        bash -c "[ \"\$(chroot '$R' dpkg-query -W -f='\${Version}' jyx)\" = '$next' ]"
    expect "the upgrade keeps the database byte for byte" bash -c "[ \"\$(sha256sum <'$db')\" = '$before' ]"
    expect "the upgrade keeps the changed settings" bash -c "[ \"\$(sha256sum <'$R/etc/jyx/server.conf')\" = '$settings' ]"
    start_jyx
    expect "the upgraded Jyx starts on the kept database" window_then_key 'Orvane笔录系统' Return
    expect "and logs in" \
        bash -c "DISPLAY=':$display' timeout 60 xdotool search --sync --onlyvisible --name '烟草专卖办案笔录' >/dev/null"
    stop_jyx
    expect "the transcript saved before the upgrade is there" bash -c \
        "[ \"\$(sqlcipher '$db' \"$sql select jyx_content from jyx_content where jyx_id='upgrade-1';\" | tail -1)\" = '问：升级前保存的笔录。' ]"

    before=$(sha256sum <"$db")
    expect "apt remove" apt_in_root remove jyx-demo jyx jyx-record-server
    expect "remove takes the program away" bash -c "[ ! -e '$R/usr/lib/jyx/jyx' ] && [ ! -e '$R/usr/bin/jyx' ]"
    expect "remove keeps the data" bash -c "[ \"\$(sha256sum <'$db')\" = '$before' ] && [ -d '$home/法律' ]"
    # jyx-demo has no settings and no scripts: dpkg forgot it at the removal.
    expect "apt purge asks nothing" apt_in_root purge jyx jyx-record-server
    expect "no package is left" bash -c "! chroot '$R' dpkg-query -W 'jyx*' 2>/dev/null"
    expect "purge removes the data and the settings" \
        bash -c "[ ! -e '$home' ] && [ ! -e '$R/etc/jyx' ] && [ ! -e '$R/var/lib/jyx-record-server' ]"

    cleanup_root
    trap - EXIT
    # Never into a file system still mounted inside.
    if ! mountpoint -q "$R/proc"; then
        rm -rf --one-file-system "$R"
    fi
}

if [ $quick -eq 0 ]; then
    fresh_root_tests
fi

echo "package: finished in ${SECONDS}s"
echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
