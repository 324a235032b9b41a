#!/usr/bin/env bash
# Installs what is missing, builds the two programs (not the tests and
# benchmarks, which run-tests.sh builds in the same folder), installs them into
# out/demo (bin/, DAT/, LOG/) with a demo restaurant database, and runs Zelmora.
# Without a display it says so and writes a demo daily report as PDF, receipt
# text and CSV instead.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
bash scripts/install-deps.sh
bash scripts/build.sh build -- zelmora zelmora-report
DEMO=$ROOT/out/demo
cmake --install build --prefix "$DEMO" >/dev/null
mkdir -p "$DEMO/LOG"

DB=$DEMO/DAT/demo.db
[[ -f $DB ]] || "$DEMO/bin/zelmora-report" demo-db "$DB" --seed 1
# The settings file is in the store's code page, Big5.
printf '[PARAM]\r\nCustName=Zelmora 示範店\r\nCalendar=YYYY/MM/DD\r\nDateSep=/\r\nAmtFmt=#,##0\r\nIDMSG=../DAT/demo.db\r\nGCNT=Provider=SQLite;Data Source=%s\r\n' "$DB" \
    | iconv -f UTF-8 -t BIG5 > "$DEMO/DAT/IDPARAM.INI"

export ZELMORA_SETTINGS=$DEMO/settings.ini
export ZELMORA_DEV=1   # development mode: the connection comes from GCNT, no main menu needed
"$DEMO/bin/zelmora-report" settings set QN3 KP CPrinter PDF

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
    echo "Starting Zelmora on the demo database $DB"
    exec "$DEMO/bin/zelmora"
fi
echo "No display here: writing the demo daily report of 2024/05/30 instead."
"$DEMO/bin/zelmora-report" --ini "$DEMO/DAT/IDPARAM.INI" daily --date 2024/05/30 \
    --pdf "$DEMO/daily-report.pdf" --text "$DEMO/daily-report.txt" --csv "$DEMO/daily-report.csv"
cat "$DEMO/daily-report.txt"
echo
echo "Wrote $DEMO/daily-report.pdf, $DEMO/daily-report.txt and $DEMO/daily-report.csv"
