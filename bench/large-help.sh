#!/usr/bin/env bash
# Converts generated class-library-like help files of several sizes and prints, per size: wall
# and CPU time, peak memory, the size of word/document.xml (and its bytes per byte of the pages'
# HTML) and the stage times of `quillmere convert --timings`.
#
#   bench/large-help.sh [options]
#     --sizes "1000 5000 20000"  topics per generated help file
#     --build DIR                build folder holding bench_project and quillmere (default build)
#     --program PATH             the quillmere to measure (default DIR/src/cli/quillmere); one
#                                without --timings (an older build) is measured without stage times
#     --threads "1 2"            also convert with each --threads N (programs that have it)
#     --discard                  also convert with --outside discard (the contents pages alone)
#     --pandoc                   also make a .docx of the contents pages with pandoc
#     --libreoffice              also time LibreOffice's headless PDF conversion of the documents
#     --page-numbers             let the conversion lay the document out with LibreOffice for the
#                                contents' page numbers (by default --no-page-numbers is passed to
#                                programs that have it: the layout is LibreOffice's time, not ours)
#     --lo-timeout SECONDS       give up on a LibreOffice conversion after this long (default 900)
#     --work DIR                 keep the projects and documents here (default: a temporary folder,
#                                deleted at the end); projects already there are reused
# The projects are written by bench_project (bench/BenchSupport.h) and compiled with chmcmd.
set -euo pipefail

sizes="1000 5000 20000"
build=build
program=
threads=
discard=0
pandoc=0
libreoffice=0
page_numbers=0
lo_timeout=900
work=
while [[ $# -gt 0 ]]; do
  case "$1" in
    --sizes) sizes="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --program) program="$2"; shift 2 ;;
    --threads) threads="$2"; shift 2 ;;
    --discard) discard=1; shift ;;
    --pandoc) pandoc=1; shift ;;
    --libreoffice) libreoffice=1; shift ;;
    --page-numbers) page_numbers=1; shift ;;
    --lo-timeout) lo_timeout="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "large-help.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

here=$(cd "$(dirname "$0")/.." && pwd)
[[ "$build" = /* ]] || build="$here/$build"
program=${program:-$build/src/cli/quillmere}
nice -n 5 cmake --build "$build" -j2 --target bench_project >/dev/null
[[ -x "$program" ]] || nice -n 5 cmake --build "$build" -j2 --target quillmere >/dev/null
for tool in chmcmd /usr/bin/time unzip; do
  command -v "$tool" >/dev/null || { echo "large-help.sh: $tool is needed" >&2; exit 1; }
done

if [[ -z "$work" ]]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/large-help.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)

has_timings=0
"$program" convert --help 2>/dev/null | grep -q -- --timings && has_timings=1
has_threads=0
"$program" convert --help 2>/dev/null | grep -q -- --threads && has_threads=1
layout_off=0
((page_numbers)) || ! "$program" convert --help 2>/dev/null | grep -q -- '--\[no-\]page-numbers' || layout_off=1

mb() { awk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1048576 }'; }
bytes_of() { xargs -a "$1" -d '\n' stat -c %s | awk '{ s += $1 } END { print s + 0 }'; }

# measure LABEL LOG CMD...: runs CMD under /usr/bin/time and prints wall, CPU and peak memory.
measure() {
  local label=$1 log=$2
  shift 2
  if ! /usr/bin/time -f 'TIME %e %U %S %M' -o "$log.time" "$@" >"$log" 2>&1; then
    printf '  %-30s FAILED (see %s)\n' "$label" "$log"
    return 1
  fi
  read -r _ wall user sys rss <"$log.time"
  printf '  %-30s wall %7.2f s  cpu %7.2f s  peak %s\n' "$label" "$wall" \
    "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" "$(mb $((rss * 1024)))"
}

# docx_report DOCX HTML_BYTES: the size of word/document.xml and its bytes per byte of HTML.
docx_report() {
  local xml
  xml=$(unzip -l "$1" word/document.xml | awk '$4 == "word/document.xml" { print $1 }')
  printf '  %-30s document.xml %s, %.2f bytes per byte of the pages'"'"' HTML; .docx %s\n' "" \
    "$(mb "$xml")" "$(awk -v x="$xml" -v h="$2" 'BEGIN { print x / h }')" "$(mb "$(stat -c %s "$1")")"
}

# lo_pdf LABEL DOCX: LibreOffice's headless conversion to PDF, with a private profile.
lo_pdf() {
  local label=$1 doc=$2 out start end
  out=$(dirname "$doc")/pdf-$(basename "$doc" .docx)
  mkdir -p "$out"
  start=$(date +%s.%N)
  if timeout "$lo_timeout" soffice -env:UserInstallation="file:///tmp/lo-prof-$$" --headless --norestore \
      --convert-to pdf --outdir "$out" "$doc" >"$out/log" 2>&1 && [[ -s "$out/$(basename "$doc" .docx).pdf" ]]; then
    end=$(date +%s.%N)
    printf '  %-30s LibreOffice to PDF %7.2f s\n' "$label" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
  else
    printf '  %-30s LibreOffice to PDF: no PDF within %s s\n' "$label" "$lo_timeout"
  fi
  rm -rf "/tmp/lo-prof-$$"
}

# convert LABEL DOCX HTML_BYTES ARGS...: one conversion with its figures and stage times.
convert() {
  local label=$1 doc=$2 html=$3
  shift 3
  local extra=()
  ((has_timings)) && extra+=(--timings)
  ((layout_off)) && extra+=(--no-page-numbers)
  rm -f "$doc"
  measure "$label" "$doc.log" "$program" convert "$chm" -o "$doc" --quiet "${extra[@]}" "$@" || return 0
  docx_report "$doc" "$html"
  if ((has_timings)); then
    grep '^timing: ' "$doc.log" | grep -v 'peak memory' | sed 's/^timing: */      /'
  fi
  ((libreoffice)) && lo_pdf "$label" "$doc"
  return 0
}

echo "program: $program$( ((has_timings)) || echo ' (no --timings: no stage times)')$( ((layout_off)) && echo ', --no-page-numbers')"
echo "machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.1f GB", $2 / 1048576 }' /proc/meminfo)"
for n in $sizes; do
  dir=$work/project-$n
  if [[ ! -s "$dir/big.chm" ]]; then
    rm -rf "$dir"
    "$build/bench/bench_project" "$dir" "$n" >/dev/null
  fi
  chm=$dir/big.chm
  (cd "$dir" && ls pages/*.htm) >"$dir/all-pages.txt"
  all_html=$(cd "$dir" && bytes_of all-pages.txt)
  toc_html=$(cd "$dir" && bytes_of contents-pages.txt)
  echo
  echo "== $n topics: help file $(mb "$(stat -c %s "$chm")"), pages' HTML $(mb "$all_html")" \
    "($(mb "$toc_html") in the contents)"
  if [[ -n "$threads" ]] && ((has_threads)); then
    for t in $threads; do convert "quillmere --threads $t" "$dir/out-t$t.docx" "$all_html" --threads "$t"; done
  else
    convert "quillmere" "$dir/out.docx" "$all_html"
  fi
  ((discard)) && convert "quillmere --outside discard" "$dir/out-discard.docx" "$toc_html" --outside discard
  if ((pandoc)); then
    # The same pages in contents order, pictures found from the pages' folder.
    measure "pandoc (contents pages)" "$dir/pandoc.log" \
      bash -c 'cd "$1" && mapfile -t p <contents-pages.txt && pandoc -f html -t docx --resource-path=pages -o pandoc.docx "${p[@]}"' \
      _ "$dir" && docx_report "$dir/pandoc.docx" "$toc_html"
    ((libreoffice)) && lo_pdf "pandoc" "$dir/pandoc.docx"
  fi
done
