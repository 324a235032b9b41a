#!/usr/bin/env bash
# Checks the package that build-package.sh made as a store's technician uses
# it: installs ./zelmora_*.deb with apt-get, runs the installed programs through
# their /usr/bin links (a demo database, its daily report, the settings file
# read from DAT, the window program started through a hand-over up to its main
# window with no box, zelmora-web as its unit runs it, as its own user, and a
# log written into LOG by a store user), reads the man pages, keeps an edited
# settings file across a reinstall, then removes the package and checks that no
# program file is left, and purges it with the web server's user.
# As root, on a machine where the package may come and go.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
    echo "check-package: $*" >&2
    exit 1
}

debs=(zelmora_*.deb)
[[ -f ${debs[0]} && ${#debs[@]} -eq 1 ]] || fail "expected one zelmora_*.deb here; run scripts/build-package.sh"
deb=./${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
echo "check-package: $deb, version $version"

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "$deb" >/dev/null

work=$(mktemp -d /tmp/zelmora-package.XXXXXX)
user=zelmora-check
cleanup() {
    userdel "$user" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Both programs answer from PATH.
[[ $(zelmora-report --version | head -n 1) == *" $version" ]] || fail "zelmora-report --version does not say $version"
[[ $(zelmora --version | head -n 1) == *" $version" ]] || fail "zelmora --version does not say $version"
[[ $(zelmora-web --version | head -n 1) == *" $version" ]] || fail "zelmora-web --version does not say $version"
zelmora-report --version | head -n 1

# zelmora-web's unit is installed and not enabled; its user is a system user
# without a shell, in the group zelmora, with a folder of its own.
unit=/lib/systemd/system/zelmora-web.service
[[ -f $unit ]] || fail "$unit is missing"
[[ ! -e /etc/systemd/system/multi-user.target.wants/zelmora-web.service ]] || fail "zelmora-web is enabled at installation"
IFS=: read -r _ _ web_uid _ _ _ web_shell < <(getent passwd zelmora-web) || fail "no user zelmora-web"
((web_uid < 1000)) && [[ $web_shell == /usr/sbin/nologin ]] || fail "zelmora-web is not a system user without a shell"
id -nG zelmora-web | grep -qw zelmora || fail "zelmora-web is not in the group zelmora"
[[ $(stat -c '%U %a' /var/lib/zelmora-web) == "zelmora-web 700" ]] || fail "/var/lib/zelmora-web is not zelmora-web's alone"
grep -q '^User=zelmora-web$' "$unit" || fail "the unit does not run as zelmora-web"

# The layout start-up expects, with the settings file as a conffile.
[[ $(readlink /opt/zelmora/DAT) == /etc/opt/zelmora && $(readlink /opt/zelmora/LOG) == /var/log/zelmora ]] \
    || fail "DAT or LOG of /opt/zelmora is not the expected link"
dpkg-query -W -f='${Conffiles}\n' zelmora | grep -q ' /etc/opt/zelmora/IDPARAM.INI ' \
    || fail "IDPARAM.INI is not a conffile"
[[ $(stat -c '%G %a' /var/log/zelmora) == "zelmora 2770" ]] || fail "/var/log/zelmora is not the group's"
desktop-file-validate /usr/share/applications/zelmora.desktop
[[ -f /usr/share/icons/hicolor/scalable/apps/zelmora.svg && -f /usr/share/icons/hicolor/48x48/apps/zelmora.png ]] \
    || fail "the icon is missing"

# A store user (a member of the group) makes a demo database and its daily
# report; the date form comes from the installed settings file through DAT.
userdel "$user" 2>/dev/null || true
useradd --system --no-create-home --groups zelmora "$user"
chmod 777 "$work"
conf=/etc/opt/zelmora/IDPARAM.INI
sed -i 's|^Calendar=.*|Calendar=CC/MM/DD|' "$conf"
as_user() { runuser -u "$user" -- env HOME="$work" ZELMORA_SETTINGS="$work/settings.ini" "$@"; }
as_user zelmora-report demo-db "$work/demo.db" --seed 1 >/dev/null
as_user zelmora-report --db "$work/demo.db" daily --date 2024/05/30 --text "$work/daily.txt" --csv "$work/daily.csv"
grep -q '113/05/30' "$work/daily.txt" || fail "the daily report does not show the date as $conf asks"
[[ $(wc -l <"$work/daily.csv") -gt 5 ]] || fail "the daily report's CSV is nearly empty"
head -n 12 "$work/daily.txt"

# zelmora-web as its unit starts it, as its user with its settings store and
# web users (added as that user); the sign-in page is served on loopback.
web_state=/var/lib/zelmora-web
# setpriv and env exec the program, so that the process started in the background is the server.
as_web=(setpriv --reuid=zelmora-web --regid=zelmora-web --init-groups
    env HOME=/nonexistent ZELMORA_SETTINGS="$web_state/settings.ini")
as_web() { "${as_web[@]}" "$@"; }
as_web zelmora-report settings set SYS ID APID QN
as_web zelmora-report web-user set OWNER --group ADMIN --users "$web_state/web-users" <<<"check password"
[[ $(stat -c '%U %a' "$web_state/web-users") == "zelmora-web 600" ]] || fail "the web users file is not zelmora-web's alone"
read -r -a exec_start < <(sed -n 's/^ExecStart=//p' "$unit")
web_port=18086
"${as_web[@]}" "${exec_start[@]}" --listen "127.0.0.1:$web_port" --db "$work/demo.db" 2>"$work/web.err" &
web_pid=$!
served=no
for _ in $(seq 50); do
    if python3 -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1], timeout=2)' \
        "http://127.0.0.1:$web_port/login" 2>/dev/null; then
        served=yes
        break
    fi
    sleep 0.2
done
kill "$web_pid"
wait "$web_pid" || true
[[ $served == yes ]] || fail "zelmora-web did not serve its sign-in page: $(cat "$work/web.err")"
echo "check-package: zelmora-web served its sign-in page as the user zelmora-web"
# A database that does not open is named with its password masked, on standard error and in the error log.
secret=Pkg-s3cret-word
as_web zelmora-web --listen "127.0.0.1:$web_port" --users "$web_state/web-users" \
    --db "Provider=PostgreSQL;Server=127.0.0.1;Port=9;Database=sales;User ID=web;Password=$secret" 2>"$work/web.err" \
    && fail "zelmora-web started on a database that does not open"
grep -q 'cannot open the database' "$work/web.err" || fail "zelmora-web did not say why it stopped: $(cat "$work/web.err")"
! grep -rqF "$secret" "$work/web.err" /var/log/zelmora || fail "zelmora-web wrote the database's password"

# The window program of a fresh installation starts as the main menu starts
# it: through a hand-over, with the shipped message catalogue, up to its main
# window and without a box (ZELMORA_AUTOANSWER writes any box to standard
# error; ZELMORA_SCREENSHOT ends the program once its pictures are taken).
[[ -f /etc/opt/zelmora/IDMSG.db ]] || fail "the message catalogue is not installed"
dpkg-query -W -f='${Conffiles}\n' zelmora | grep -q ' /etc/opt/zelmora/IDMSG.db ' \
    || fail "IDMSG.db is not a conffile"
# A settings store of its own, so that the steps below still meet a store
# without a connection string.
sales="Provider=SQLite;Data Source=$work/demo.db"
as_window() { as_user env ZELMORA_SETTINGS="$work/window-settings.ini" "$@"; }
as_window zelmora-report settings set SYS ID APID QN
as_window zelmora-report settings set MX_TOR ADOCntStr QN "$sales"
as_window zelmora-report settings set QN3 KP CPrinter PDF
as_window zelmora-report handover --user DEMO --group ADMIN --menu-db "$sales"
as_window env ZELMORA_AUTOANSWER=1 ZELMORA_SCREENSHOT="$work/shots" xvfb-run -a zelmora 2>"$work/window.err" \
    || fail "the window program did not reach its main window: $(cat "$work/window.err")"
if grep -q 'message box' "$work/window.err"; then
    fail "the window program showed a box on its way to the main window: $(grep 'message box' "$work/window.err")"
fi
[[ -s $work/shots/tab-daily.png ]] || fail "no picture of the main window was taken"
echo "check-package: the window program started through a hand-over up to its main window, without a box"

# The installed programs are not a development build: ZELMORA_DEV=1 does not
# make them take GCNT's connection (and skip the rights check).
cp "$conf" "$work/IDPARAM.INI.saved"
sed -i "s|^GCNT=.*|GCNT=Provider=SQLite;Data Source=$work/demo.db|" "$conf"
as_user env ZELMORA_DEV=1 zelmora-report daily --date 2024/05/30 --text "$work/dev.txt" 2>"$work/dev.err" \
    && fail "ZELMORA_DEV=1 switched the installed program into development mode"
grep -q "no connection string is set" "$work/dev.err" || fail "ZELMORA_DEV=1: $(cat "$work/dev.err")"
cp "$work/IDPARAM.INI.saved" "$conf"

# A database without tables leaves records in the error log, written by the
# store user into LOG and writable for the group.
as_user sh -c ': >"$1"' sh "$work/empty.db"
as_user zelmora-report --db "$work/empty.db" daily --date 2024/05/30 --text "$work/none.txt" 2>/dev/null \
    && fail "a report of a database without tables succeeded"
[[ -s /var/log/zelmora/zelmora-report.ERR ]] || fail "no error log written into /opt/zelmora/LOG"
[[ $(stat -c '%U %G %a' /var/log/zelmora/zelmora-report.ERR) == "$user zelmora 660" ]] \
    || fail "the error log is not the store user's and writable for the group"

# The desktop entry's program shows its windows with the icon; without a
# connection its first window is the message box that says so.
program=$(sed -n 's/^Exec=//p' /usr/share/applications/zelmora.desktop)
ZELMORA_SETTINGS=$work/root-settings.ini xvfb-run -a bash packaging/window-icon.sh "$program" 2>/dev/null \
    || fail "no window of $program carries the icon"

# The man pages render.
for program in zelmora zelmora-report zelmora-web; do
    MANPAGER=cat MANWIDTH=80 man "$program" 2>/dev/null | grep -q "^NAME" || fail "man $program shows no page"
done
MANPAGER=cat MANWIDTH=80 man zelmora-report 2>/dev/null | head -n 12

# An edited settings file survives a reinstall.
apt-get install -y -qq --reinstall "$deb" >/dev/null
grep -q '^Calendar=CC/MM/DD' "$conf" || fail "the edited $conf was replaced"

# Removing leaves no program file; purging takes the settings and the logs.
files=$(dpkg-query -L zelmora)
conffiles=$(dpkg-query -W -f='${Conffiles}\n' zelmora | awk 'NF {print $1}')
apt-get remove -y -qq zelmora >/dev/null
left=()
while IFS= read -r path; do
    [[ -n $path ]] || continue
    grep -qxF "$path" <<<"$conffiles" && continue
    # A folder stays, also one the system links elsewhere (/lib on a merged /usr).
    [[ -d $path ]] && continue
    if [[ -L $path || -e $path ]]; then
        left+=("$path")
    fi
done <<<"$files"
((${#left[@]} == 0)) || fail "left after removal: ${left[*]}"
[[ ! -e /opt/zelmora ]] || fail "/opt/zelmora is left after removal"
apt-get purge -y -qq zelmora >/dev/null
[[ ! -e /etc/opt/zelmora && ! -e /var/log/zelmora ]] || fail "settings or logs are left after purging"
! getent passwd zelmora-web >/dev/null && [[ ! -e /var/lib/zelmora-web ]] \
    || fail "the user zelmora-web or its folder is left after purging"
echo "check-package: installed, ran, read its man pages, removed and purged $deb"
