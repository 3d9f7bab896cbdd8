#!/usr/bin/env bash
# Applies one-line faults, one at a time, to a scratch copy of the sources, rebuilds the test
# programs that should catch each and runs them: a fault that every test survives names a path
# no test guards. A developer's tool, not part of ./test.
#
# Usage: scripts/mutate.sh FAULTS [SCRATCH]
#   FAULTS: a text file, one fault a line, four fields separated by tabs:
#     file (from the top of the sources)  text of the one line it changes  its replacement  tests
#   The text must occur on exactly one line of the file; only that occurrence is replaced (an
#   empty replacement removes it; under an if without braces write (void)0; instead, or the if
#   takes the next statement). tests is a test program with an optional GoogleTest filter,
#   test_platform:SafeFileTest.*:PlayerRoot*; several are separated by spaces. Lines starting
#   with # and empty lines are skipped.
#   SCRATCH: the copy (default /tmp/quavermoor-mutate); kept between runs, so only what a fault
#   touches is built again. Its first build is a whole one (the compiler cache shortens it).
# Prints one line a fault: caught (and by which tests), SURVIVED, or not built; exits 1 when
# any survived.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
faults="$(realpath "${1:?usage: scripts/mutate.sh FAULTS [SCRATCH]}")"
scratch="${2:-/tmp/quavermoor-mutate}"
jobs=${QM_JOBS:-4}
log="$scratch.log"
: >"$log"

mkdir -p "$scratch"
# The sources as they are now, committed or not, with their times, so the scratch build only
# builds again what changed; a file a run broken off left faulted is built again.
(cd "$here" && git ls-files -co --exclude-standard -z) | tar -C "$here" --null -T - -cf - | tar -C "$scratch" -xf -
[ -f "$scratch/.faulted" ] && touch "$scratch/$(cat "$scratch/.faulted")"
rm -f "$scratch/.faulted"
export CCACHE_BASEDIR="$(dirname "$scratch")" CCACHE_NOHASHDIR=1
if [ ! -f "$scratch/build/build.ninja" ]; then
  cmake -S "$scratch" -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >>"$log" 2>&1 || { echo "mutate: cannot configure $scratch (see $log)"; exit 2; }
fi
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy

# Replaces the one occurrence of $2 in file $1 by $3; fails unless it is on exactly one line.
apply_fault() {
  perl -e '
    my ($file, $from, $to) = @ARGV;
    open(my $in, "<", $file) or die "cannot read $file\n";
    my @lines = <$in>;
    close $in;
    my @at = grep { index($lines[$_], $from) >= 0 } 0 .. $#lines;
    die scalar(@at) . " lines of $file hold the text\n" unless @at == 1;
    my $i = $at[0];
    substr($lines[$i], index($lines[$i], $from), length($from)) = $to;
    open(my $out, ">", $file) or die "cannot write $file\n";
    print $out @lines;
    close $out;
  ' "$@"
}

survived=0
number=0
tab=$'\t'
while IFS= read -r -u 3 line || [ -n "$line" ]; do
  case "$line" in ''|'#'*) continue ;; esac
  # Split by hand: read would take two tabs around an empty replacement for one.
  file="${line%%"$tab"*}"; rest="${line#*"$tab"}"
  from="${rest%%"$tab"*}"; rest="${rest#*"$tab"}"
  to="${rest%%"$tab"*}"; tests="${rest#*"$tab"}"
  number=$((number + 1))
  what="$number: $file: '$(echo "$from" | sed 's/^ *//')' -> '$(echo "$to" | sed 's/^ *//')'"
  cp "$here/$file" "$scratch/$file"
  echo "$file" >"$scratch/.faulted"
  if ! apply_fault "$scratch/$file" "$from" "$to" 2>>"$log"; then
    echo "$what: not applied (see $log)"
    rm -f "$scratch/.faulted"
    continue
  fi
  programs=()
  for t in $tests; do programs+=("${t%%:*}"); done
  if ! cmake --build "$scratch/build" -j"$jobs" --target "${programs[@]}" >>"$log" 2>&1; then
    echo "$what: not built (see $log)"
    cp "$here/$file" "$scratch/$file"
    rm -f "$scratch/.faulted"
    continue
  fi
  caught=()
  for t in $tests; do
    program="${t%%:*}"
    filter="*"
    [ "$program" != "$t" ] && filter="${t#*:}"
    out="$( (cd "$scratch/build" && timeout 900 "tests/$program" --gtest_filter="$filter" --gtest_brief=1) 2>&1)"
    status=$?
    echo "$out" >>"$log"
    if [ $status -ne 0 ]; then
      failed="$(echo "$out" | sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_/.]*\).*/\1/p' | sort -u | tr '\n' ' ')"
      caught+=("$program: ${failed:-exit $status}")
    fi
  done
  if [ ${#caught[@]} -eq 0 ]; then
    echo "$what: SURVIVED"
    survived=$((survived + 1))
  else
    echo "$what: caught by ${caught[*]}"
  fi
  cp "$here/$file" "$scratch/$file"
  rm -f "$scratch/.faulted"
done 3<"$faults"
echo "mutate: $survived of $number survived (log: $log)"
[ $survived -eq 0 ]
