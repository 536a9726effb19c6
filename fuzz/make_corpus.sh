#!/usr/bin/env bash
# Makes the fuzz targets' seed inputs in fuzz/corpus/ from logs of our own generator, with a few
# damaged variants of the kinds users send: a cut record, CR LF rewritten to LF, Ctrl-Z padding,
# stray bytes. The inputs are kept in the repository; run this again only to remake them.
#   fuzz/make_corpus.sh [GENLOG]    (default: build/plovik_genlog)
set -euo pipefail
cd "$(dirname "$0")/.."
genlog=${1:-build/plovik_genlog}
out=fuzz/corpus
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Six sessions of April and six of May: 672 bytes.
"$genlog" --records 6 --from 1996/04 "$tmp/apr"
"$genlog" --records 6 --from 1996/05 --seed 2 "$tmp/may"
cat "$tmp/apr" "$tmp/may" >"$tmp/log"
head -c $((56 * 11 + 20)) "$tmp/log" >"$tmp/cut"          # the last record cut in its length
sed 's/\r$//' "$tmp/log" >"$tmp/lf"                        # 55-byte records from then on
{ cat "$tmp/log"; head -c 200 /dev/zero | tr '\0' '\032'; } >"$tmp/ctrlz"
{ head -c 100 "$tmp/log"; printf '\007\377\000\r\r9'; tail -c +101 "$tmp/log"; } >"$tmp/stray"
# The passes ending at different records: a zero fee (record 2) before a Ctrl-Z in a month field
# (record 8), and the other way round.
put() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
cp "$tmp/log" "$tmp/fee_first"
put "$tmp/fee_first" $((56 * 2 + 30)) '   0'
put "$tmp/fee_first" $((56 * 8 + 5)) '\032'
cp "$tmp/log" "$tmp/ctrlz_first"
put "$tmp/ctrlz_first" $((56 * 2 + 5)) '\032'
put "$tmp/ctrlz_first" $((56 * 8 + 30)) '   0'

# Four sessions of each of three months of three years, the last of them a year out of order, and
# the same with a month of 13 and a year field with a CR in it.
"$genlog" --records 4 --from 1995/12 --seed 3 "$tmp/dec"
"$genlog" --records 4 --from 1996/01 --seed 4 "$tmp/jan"
"$genlog" --records 4 --from 1993/07 --seed 5 "$tmp/jul"
cat "$tmp/dec" "$tmp/jan" "$tmp/jul" >"$tmp/years"
cp "$tmp/years" "$tmp/odd_years"
put "$tmp/odd_years" $((56 * 3 + 5)) '13'
put "$tmp/odd_years" $((56 * 6)) '19\r9'

rm -rf "$out"
mkdir -p "$out/passes" "$out/history" "$out/long_log" "$out/leading_int" "$out/settings" \
  "$out/run" "$out/console"

# passes: a repeat byte, then the log. 0xF3 repeats five records to a whole buffer and more.
for name in log cut lf ctrlz stray fee_first ctrlz_first; do
  { printf '\000'; cat "$tmp/$name"; } >"$out/passes/$name"
done
{ printf '\363'; head -c $((56 * 5)) "$tmp/may"; } >"$out/passes/refills"
# Runs of CRs longer than a record between digits, repeated to a whole buffer and more: reads that
# start among them cross several.
crs() { head -c "$1" /dev/zero | tr '\0' '\r'; }
{ printf '\360'; crs 200; printf 1; } >"$out/passes/cr_runs"
{ printf '\367'; crs 2000; printf 12; } >"$out/passes/long_cr_runs"

# history: the passes' inputs, and the logs of several years.
cp "$out/passes/"* "$out/history/"
for name in years odd_years; do
  { printf '\000'; cat "$tmp/$name"; } >"$out/history/$name"
done
{ printf '\363'; cat "$tmp/years"; } >"$out/history/years_refills"

# long_log: how the log is made (0xFF: the rest repeated to 512 KiB; 0x40: pieces), the month,
# then the log's bytes: damaged logs as users have them.
long() {  # NAME then the bytes on stdin
  { printf '\377\002'; cat; } >"$out/long_log/$1"
}
for n in 10 1000 5000 60000; do { crs $n; printf 1; } | long "cr_runs_$n"; done
printf '\r' | long only_cr
printf '\r\n' | long cr_lf
printf '12\r' | long digits_between_crs
printf '\032' | long ctrl_z
printf '\000' | long nul
# Mostly CR, with the bytes of a log among them, and the log with its spaces CR.
tr '0-9' '\r' <"$tmp/log" | long mostly_cr
tr ' ' '\r' <"$tmp/log" | long spaces_cr
# long_log's pieces (0x40): COUNT copies of BYTE (a printf format, such as '\r') as pairs of a count
# and the byte.
pieces() {  # BYTE COUNT
  local byte=$1 n=$2 k
  while ((n >= 1024)); do
    k=$((n / 1024 > 128 ? 128 : n / 1024))
    printf "\\$(printf %03o $((0x7F + k)))$byte"
    n=$((n - k * 1024))
  done
  while ((n > 0)); do
    k=$((n > 127 ? 127 : n))
    printf "\\$(printf %03o $k)$byte"
    n=$((n - k))
  done
}
# Two characters between runs of CRs longer than the reader's buffer (98,280 bytes), so that a
# read that starts in a run takes its first character after it and its last after the next one,
# more than a buffer further on: once before the end, and run after run (their characters apart
# too, and runs of just the buffer's length).
pieced() {  # NAME, then the pieces on stdin
  { printf '\100\002'; cat; } >"$out/long_log/$1"
}
{ pieces '\r' $((512 * 1024 - 99280 - 6)); pieces 0 1; pieces 5 1; pieces '\r' 99280
  pieces 1 1; pieces 2 1; pieces ' ' 2; } | pieced gap_end
for i in 1 2 3 4 5; do pieces '\r' 99280; pieces 0 1; pieces 5 1; done | pieced gap_runs
for i in 1 2 3 4 5; do pieces '\r' 98280; pieces 0 1; pieces 5 1; done | pieced gap_buffer_runs
for i in 1 2 3 4 5; do
  pieces '\r' 99280; pieces 0 1; pieces '\r' 3; pieces 5 1
done | pieced gap_crs_runs

# leading_int: field and argument texts.
printf ' 12' >"$out/leading_int/padded"
printf '  -1' >"$out/leading_int/negative_fee"
printf '65541' >"$out/leading_int/wraps_to_5"
printf ' \t\r\n\v\f+00000000000000000000004294967301x' >"$out/leading_int/long_digits"
printf '1\0329' >"$out/leading_int/ctrl_z"

# settings: a repeat byte, then the settings file.
printf '\000C:/COMM/\r\nsecond line\r\n' >"$out/settings/directory"
printf '\000 \tpre_ rest\r\n' >"$out/settings/prefix"
printf '\000\r\n' >"$out/settings/empty_line"
printf '\000ab\032cd' >"$out/settings/ctrl_z"
{ printf '\000'; head -c 300 /dev/zero | tr '\0' 'a'; } >"$out/settings/long_line"
printf '\364\r' >"$out/settings/cr_past_the_buffer"
printf '\000\357\273\277C:/COMM/\r\n' >"$out/settings/byte_order_mark"

# run: flags, month, day, counted arguments and settings, then the log.
run_seed() {  # NAME FLAGS MONTH DAY ARGUMENT... [-- SETTINGS] < LOG
  local name=$1 flags=$2 month=$3 day=$4
  shift 4
  {
    printf "\\$(printf '%03o' "$flags")\\$(printf '%03o' "$month")\\$(printf '%03o' "$day")"
    while (($#)); do
      if [ "$1" = -- ]; then shift; continue; fi
      printf "\\$(printf '%03o' "${#1}")%s" "$1"
      shift
    done
    cat
  } >"$out/run/$name"
}
run_seed may 1 5 20 5 <"$tmp/log"
run_seed current_month 0 5 20 <"$tmp/log"
run_seed with_settings 5 6 1 5 -- 'pre_ x' <"$tmp/log"
run_seed two_arguments 2 5 20 5 4 <"$tmp/log"
run_seed month_65541 1 7 1 65541 <"$tmp/cut"
run_seed lf 1 5 20 5 <"$tmp/lf"
run_seed ctrlz_beside_program 9 5 20 4 <"$tmp/ctrlz"
run_seed no_log 129 5 20 5 </dev/null
run_seed directory 193 5 20 5 </dev/null
run_seed fifo 209 5 20 5 </dev/null

# console: a byte for how much of the text is the program's own (the rest is from outside), then
# code page 932 text: a whole report, a lead byte cut off at the end, bytes that are no character.
plovik=$(realpath "$(dirname "$genlog")/plovik")
cp "$tmp/log" "$tmp/MOSDAK.TEL"
{ printf '\003'; MOSDAK=$tmp "$plovik" 5; } >"$out/console/report"
printf '\000\201' >"$out/console/cut_lead"
printf '\007a\200\225\134\245\377\375\201\137' >"$out/console/odd_bytes"

du -sh "$out"/*
