#!/usr/bin/env bash
# Writes what every report of zelmora-report gives on the demo database (seed 1)
# into a folder, under each calendar setting, so that two builds can be compared
# byte for byte while code is reshaped:
#
#   bash scripts/compare-reports.sh build /tmp/before     # on the old commit
#   bash scripts/compare-reports.sh build /tmp/after      # on the new one
#   diff -r /tmp/before /tmp/after
#
# Each run of the program leaves NAME.status (exit status), NAME.stdout and
# NAME.stderr, and of the outputs its command takes: NAME.csv, NAME.json,
# NAME.txt (receipt text, or verify's findings), NAME.escpos (the receipt
# printer's bytes), NAME.svg (the chart) and NAME.pdf.txt (the PDF's pages as
# pdftotext -layout reads them; the PDF itself is left out, as its font subsets
# are named anew on every run). A run that writes nothing is compared by its
# first three files.
#   sqlite/    daily, shift, monthly-f/h/p, hourly, compare, verify (also of a
#              copy with one flaw of each kind it finds) and shifts
#   pg/        the same, the demo database copied into ZELMORA_TEST_PG and
#              the flawed copy into the cluster's zelmora_test_store
#   central/   chain-init and chain-sync of two stores (S1, the demo database,
#              synced whole; S2, a smaller demo with ROC dates, a view rate of
#              80 and days up to 2024/05/25 only) into ZELMORA_TEST_PG; each
#              store's reports (S1/, S2/) and the chain's (all/, S2+S1/)
# pg/ and central/ are written only with ZELMORA_TEST_PG set
# (scripts/pg-test-cluster.sh); every schema that its role owns is dropped
# first. The clock is pinned with faketime, so that print times match. Needs
# faketime, pdftotext (poppler-utils), sqlite3, and psql for PostgreSQL. Takes
# about 2 to 3 minutes with PostgreSQL on two cores, half a minute without.
set -euo pipefail
BUILD=$(realpath "${1:?usage: compare-reports.sh BUILD_DIR OUT_DIR}")
OUT=${2:?usage: compare-reports.sh BUILD_DIR OUT_DIR}
REPORT=$BUILD/cli/zelmora-report
[[ -x $REPORT ]] || { echo "compare-reports: $REPORT not built" >&2; exit 1; }
# Without them every run would be recorded as a failure, and two builds would agree.
for tool in faketime pdftotext sqlite3; do
    command -v $tool >/dev/null || { echo "compare-reports: $tool not found" >&2; exit 1; }
done
NOW='2024-06-01 09:30:00'

rm -rf "$OUT"
mkdir -p "$OUT"
OUT=$(realpath "$OUT")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ZELMORA_SETTINGS=$work/settings.ini XDG_STATE_HOME=$work/state
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/run TZ=UTC LC_ALL=C.UTF-8
mkdir -m 700 "$XDG_RUNTIME_DIR"

DB=$work/demo.db
"$REPORT" demo-db "$DB" --seed 1 >/dev/null

# Writes one settings file, in the store's code page.
write_ini() { # NAME CALENDAR DATESEP AMTFMT [STORE NAME]
    printf '[PARAM]\r\nCustName=%s\r\nCalendar=%s\r\nDateSep=%s\r\nAmtFmt=%s\r\n' "${5:-Zelmora 示範店}" "$2" "$3" "$4" \
        | iconv -f UTF-8 -t BIG5 >"$work/$1.ini"
}
write_ini ymd YYYY/MM/DD / '#,##0'
write_ini roc CC/MM/DD / '#,##0'
write_ini yy YY/MM/DD . 'General Number'
INIS=(ymd roc yy)

# The outputs a command takes, as its --help lists them.
outputs_of() { # COMMAND
    case $1 in
    shift) echo json pdf text escpos ;;
    verify) echo csv text ;;
    *) echo csv json pdf text chart escpos ;;
    esac
}

# The cluster's socket folder and port differ from one cluster to the next.
unplace() { # FILE
    [[ -n ${PGHOST:-} ]] && sed -i -e "s|$PGHOST|PGHOST|g" -e "s|Port=$PGPORT|Port=PGPORT|g" "$1"
    return 0
}

# One run of the program with the outputs named, each into DEST/NAME.*.
run() { # DEST NAME "OUTPUTS" ARGS...
    local dest=$1 name=$2 kinds=$3
    shift 3
    local status=0 out=() kind pdf=$work/report.pdf
    rm -f "$pdf"
    for kind in $kinds; do
        case $kind in
        csv) out+=(--csv "$dest/$name.csv") ;;
        json) out+=(--json "$dest/$name.json") ;;
        text) out+=(--text "$dest/$name.txt") ;;
        chart) out+=(--chart "$dest/$name.svg") ;;
        escpos) out+=(--print "escpos:file:$dest/$name.escpos") ;;
        pdf) out+=(--pdf "$pdf") ;;
        esac
    done
    faketime "$NOW" "$REPORT" "$@" "${out[@]}" >"$dest/$name.stdout" 2>"$dest/$name.stderr" || status=$?
    echo "$status" >"$dest/$name.status"
    unplace "$dest/$name.stdout"
    unplace "$dest/$name.stderr"
    if [[ -f $pdf ]]; then
        pdftotext -layout "$pdf" "$dest/$name.pdf.txt"
    fi
}

DATES=(2024/02/01 2024/03/15 2024/05/20 2024/05/30 2024/05/31 2024/06/01)
# NAME:FROM:TO. In the chain, S1 has synced up to 2024/05/30 and S2 up to
# 2024/05/25: "spring" is whole for S1 alone, "early" for both.
RANGES=(may:2024/05/01:2024/05/31 early:2024/05/01:2024/05/25 spring:2024/03/01:2024/05/30 all:2024/01/20:2024/06/05)
COMPARED=(${RANGES[@]} week:2024/05/24:2024/05/30 first:2024/02/02:2024/02/08 none:2023/05/01:2023/05/31)

# Every report of one store under one settings file; DB names the database
# (--db CONN [--store ID]).
store_reports() { # DEST INI DB...
    local dest=$1 ini=$2
    shift 2
    local db=("$@" --ini "$work/$ini.ini") d s r kind name from to
    mkdir -p "$dest"
    for d in "${DATES[@]}"; do
        run "$dest" "$ini-daily-${d//\//}" "$(outputs_of daily)" "${db[@]}" daily --date "$d"
    done
    for d in 2024/03/15 2024/05/20 2024/05/31; do
        for s in 1 2 9; do
            run "$dest" "$ini-shift-${d//\//}-$s" "$(outputs_of shift)" "${db[@]}" shift --date "$d" --shift $s
        done
    done
    for r in "${RANGES[@]}"; do
        IFS=: read -r name from to <<<"$r"
        for kind in f h p; do
            run "$dest" "$ini-monthly-$kind-$name" "$(outputs_of monthly-$kind)" "${db[@]}" monthly-$kind --from "$from" --to "$to"
        done
        run "$dest" "$ini-hourly-$name" "$(outputs_of hourly)" "${db[@]}" hourly --from "$from" --to "$to"
    done
    for d in 2024/02/01 2024/05/20 2024/05/31; do
        run "$dest" "$ini-hourly-${d//\//}" "$(outputs_of hourly)" "${db[@]}" hourly --date "$d"
    done
    for r in "${COMPARED[@]}"; do
        IFS=: read -r name from to <<<"$r"
        run "$dest" "$ini-compare-$name" "$(outputs_of compare)" "${db[@]}" compare --from "$from" --to "$to"
    done
}

# A store's own database: its reports, its audit and its shifts; the audit of
# FLAWED too, which gives it findings to list.
all_reports() { # DEST CONN FLAWED_CONN
    local dest=$1 conn=$2 flawed=$3 ini r name from to
    for ini in "${INIS[@]}"; do
        store_reports "$dest" $ini --db "$conn"
        for r in "${RANGES[@]}"; do
            IFS=: read -r name from to <<<"$r"
            run "$dest" "$ini-verify-$name" "$(outputs_of verify)" --db "$conn" --ini "$work/$ini.ini" verify --from "$from" --to "$to"
            run "$dest" "$ini-verify-flawed-$name" "$(outputs_of verify)" --db "$flawed" --ini "$work/$ini.ini" verify --from "$from" --to "$to"
        done
        run "$dest" "$ini-shifts" "" --db "$conn" --ini "$work/$ini.ini" shifts
    done
}

# The demo database with one case of each thing that verify looks for.
FLAWED=$work/flawed.db
cp "$DB" "$FLAWED"
sqlite3 "$FLAWED" "
    UPDATE OCHECK SET OPDate = NULL WHERE CheckNo = '20240520000002';
    UPDATE OCHECK SET OPDate = '2024/05/21 12:00:00' WHERE CheckNo = '20240521000003';
    UPDATE ORDERI SET OPDate = '2024-05-22' WHERE RefCheckNo = '20240522000001' AND SeqNo = 1;
    UPDATE ORDERI SET RefCheckNo = 'X99' WHERE RefCheckNo = '20240523000001' AND SeqNo = 1;
    UPDATE ORDERI SET OPDate = '2024/05/25 00:00:00' WHERE RefCheckNo = '20240524000004' AND SeqNo = 2;
    UPDATE OCHECK SET ShiftID = '7' WHERE CheckNo = '20240526000005';
    UPDATE OCHECK SET PayAmt2 = PayAmt2 + 100 WHERE CheckNo = '20240527000009';
    INSERT INTO ORDERI (RefCheckNo, SeqNo, OPDate, ItemID, ItemName, Price, Qty, Amt)
        VALUES ('', 1, NULL, 'Z01', '無主', 50, 1, 50);"

all_reports "$OUT/sqlite" "$DB" "$FLAWED"

if [[ -n ${ZELMORA_TEST_PG:-} ]]; then
    field() { sed -n "s/.*[;]$1=\([^;]*\).*/\1/p" <<<";$ZELMORA_TEST_PG"; }
    export PGHOST=$(field Server) PGPORT=$(field Port) PGDATABASE=$(field Database)
    export PGUSER=$(field 'User ID') PGPASSWORD=$(field Password)
    # A central database left by an earlier run (or another build) would be
    # synced into instead of made anew.
    schemas=$(psql -X -A -t -v ON_ERROR_STOP=1 -c "SELECT string_agg(quote_ident(nspname), ', ') FROM pg_namespace
        WHERE nspowner = (SELECT oid FROM pg_roles WHERE rolname = current_user) AND nspname <> 'public'")
    [[ -z $schemas ]] || psql -X -q -v ON_ERROR_STOP=1 -c "SET client_min_messages = warning; DROP SCHEMA $schemas CASCADE"
    # An SQLite database copied into a database of the cluster: the schema as
    # the program creates it, then the rows as CSV.
    copy_to_pg() { # FILE DATABASE
        local file=$1 t tables
        tables=$(sqlite3 "$file" "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'")
        {
            echo "SET client_min_messages = warning;"
            echo "DROP TABLE IF EXISTS ${tables//$'\n'/, } CASCADE;"
            echo "CREATE COLLATION IF NOT EXISTS nocase (provider = icu, locale = 'und-u-ks-level2', deterministic = false);"
            sqlite3 "$file" "SELECT sql || ';' FROM sqlite_master WHERE type IN ('table','index') AND sql IS NOT NULL"
        } | PGDATABASE=$2 psql -X -q -v ON_ERROR_STOP=1 >/dev/null
        for t in $tables; do
            sqlite3 -csv -header "$file" "SELECT * FROM $t" >"$work/$t.csv"
            PGDATABASE=$2 psql -X -q -v ON_ERROR_STOP=1 -c "\\copy $t FROM '$work/$t.csv' WITH (FORMAT csv, HEADER true)" >/dev/null
        done
    }
    copy_to_pg "$DB" "$PGDATABASE"
    # The flawed copy goes into the cluster's second database (a store's, for the chain tests).
    copy_to_pg "$FLAWED" zelmora_test_store
    all_reports "$OUT/pg" "$ZELMORA_TEST_PG" "$(sed 's/Database=[^;]*/Database=zelmora_test_store/' <<<"$ZELMORA_TEST_PG")"

    # A chain of two stores in the same database, beside the copy above.
    CENTRAL=$ZELMORA_TEST_PG
    dest=$OUT/central
    mkdir -p "$dest"
    S2=$work/store2.db
    "$REPORT" demo-db "$S2" --seed 2 --days 60 --checks-per-day 30 >/dev/null
    sqlite3 "$S2" "UPDATE xxPARAM SET ParamValue = '80' WHERE ParamID = 'StoreViewRate';
        UPDATE xxPARAM SET ParamValue = '分店二' WHERE ParamID = 'StoreID'"
    write_ini store2 CC/MM/DD / 'General Number' 'Zelmora 分店二'
    run "$dest" chain-init "" chain-init --central "$CENTRAL"
    run "$dest" sync-S1 "" --db "$DB" --ini "$work/ymd.ini" chain-sync --central "$CENTRAL" --store S1
    run "$dest" sync-S2 "" --db "$S2" --ini "$work/store2.ini" chain-sync --central "$CENTRAL" --store S2 \
        --from 2024/04/01 --to 2024/05/25
    # Run again, a sync finds nothing new to copy.
    run "$dest" sync-S1-again "" --db "$DB" --ini "$work/ymd.ini" chain-sync --central "$CENTRAL" --store S1
    for ini in "${INIS[@]}"; do
        store_reports "$dest/S1" $ini --db "$CENTRAL" --store S1
        store_reports "$dest/S2" $ini --db "$CENTRAL" --store S2
        for stores in all S2,S1; do
            chain=$dest/${stores/,/+}
            mkdir -p "$chain"
            # The chain's reports have no chart.
            for d in 2024/05/20 2024/05/30 2024/05/31; do
                run "$chain" "$ini-daily-${d//\//}" "csv json pdf text escpos" \
                    --db "$CENTRAL" --store $stores --ini "$work/$ini.ini" daily --date "$d"
            done
            for r in "${RANGES[@]}"; do
                IFS=: read -r name from to <<<"$r"
                for kind in f h p; do
                    run "$chain" "$ini-monthly-$kind-$name" "csv json pdf text escpos" \
                        --db "$CENTRAL" --store $stores --ini "$work/$ini.ini" monthly-$kind --from "$from" --to "$to"
                done
            done
        done
    done
fi
echo "compare-reports: wrote $(find "$OUT" -type f | wc -l) files into $OUT in ${SECONDS}s"
