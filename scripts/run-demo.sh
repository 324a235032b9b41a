#!/usr/bin/env bash
# Installs what building and running the programs needs, builds the programs
# (not the tests and benchmarks) into build-demo/, installs them into out/demo
# (bin/, DAT/, LOG/) with a demo restaurant database, and starts Zelmora the
# way a store does: the connection in the settings store, the demo manager
# handed over as the main menu would, and the rights check. Without a display
# it says so, leaves the window program out of the build and writes a demo
# daily report as PDF, receipt text and CSV instead.
# With --web it starts zelmora-web on the demo database instead, with a demo
# web user whose password it prints.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
WEB=0
[[ ${1:-} == --web ]] && WEB=1
display=
[[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]] && display=1
bash scripts/install-deps.sh programs
# What the installation holds; the window program and its Qt Widgets only
# where it can be shown.
gui=OFF
[[ -n $display && $WEB == 0 ]] && gui=ON
bash scripts/build.sh build-demo -DZELMORA_GUI=$gui -DZELMORA_BUILD_TESTS=OFF -DZELMORA_BUILD_BENCH=OFF
DEMO=$ROOT/out/demo
cmake --install build-demo --prefix "$DEMO" >/dev/null
mkdir -p "$DEMO/LOG"

DB=$DEMO/DAT/demo.db
[[ -f $DB ]] || "$DEMO/bin/zelmora-report" demo-db "$DB" --seed 1
# The settings file is in the store's code page, Big5.
printf '[PARAM]\r\nCustName=Zelmora 示範店\r\nCalendar=YYYY/MM/DD\r\nDateSep=/\r\nAmtFmt=#,##0\r\nIDMSG=../DAT/demo.db\r\n' \
    | iconv -f UTF-8 -t BIG5 > "$DEMO/DAT/IDPARAM.INI"

# What the suite's main menu leaves in the settings store: the application id,
# its connection string, and (for one start) the signed-in user and group with
# the menu database, which holds the demo's users and rights.
export ZELMORA_SETTINGS=$DEMO/settings.ini
report=$DEMO/bin/zelmora-report
"$report" settings set SYS ID APID QN
"$report" settings set MX_TOR ADOCntStr QN "Provider=SQLite;Data Source=$DB"
"$report" settings set QN3 KP CPrinter PDF
"$report" handover --user DEMO --group ADMIN --menu-db "Provider=SQLite;Data Source=$DB"

if ((WEB)); then
    # A new password at each start, from the system's random source.
    password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=' | cut -c1-12)
    printf '%s\n' "$password" | "$report" web-user set DEMO --group ADMIN
    echo "Open http://127.0.0.1:8080/ and sign in as DEMO with the password $password"
    echo "(demo data up to 2024/05/31; for example the daily report of 2024/05/30). Ctrl-C stops it."
    # The connection from the settings store, the settings file and users from DAT/, as installed.
    exec "$DEMO/bin/zelmora-web" --listen 127.0.0.1:8080
fi

if [[ -n $display ]]; then
    echo "Starting Zelmora on the demo database $DB"
    exec "$DEMO/bin/zelmora"
fi
echo "No display here: writing the demo daily report of 2024/05/30 instead."
"$report" --ini "$DEMO/DAT/IDPARAM.INI" daily --date 2024/05/30 \
    --pdf "$DEMO/daily-report.pdf" --text "$DEMO/daily-report.txt" --csv "$DEMO/daily-report.csv"
cat "$DEMO/daily-report.txt"
echo
echo "Wrote $DEMO/daily-report.pdf, $DEMO/daily-report.txt and $DEMO/daily-report.csv"
