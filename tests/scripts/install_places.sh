#!/bin/bash
# What `cmake --install` puts in place in a plain prefix, and what the Debian package holds:
# the program, its manual page and its bash completion in both; the changelog Debian asks for
# and lintian's overrides in the package only.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" >/dev/null)
package=$(find "$scratch/package" -maxdepth 1 -name 'veltra_*.deb')
held=$(dpkg-deb -c "$package" | awk '{ print $6 }' | sed 's|^\./usr/||')
fail=0
for file in bin/veltra share/man/man1/veltra.1.gz share/bash-completion/completions/veltra \
  share/doc/veltra/copyright; do
  [[ -f $scratch/prefix/$file ]] || { echo "not installed: $file" >&2; fail=1; }
  grep -qx "$file" <<<"$held" || { echo "not in the package: $file" >&2; fail=1; }
done
for file in share/lintian/overrides/veltra share/doc/veltra/changelog.Debian.gz; do
  [[ ! -e $scratch/prefix/$file ]] || { echo "installed in a plain prefix: $file" >&2; fail=1; }
  grep -qx "$file" <<<"$held" || { echo "not in the package: $file" >&2; fail=1; }
done
exit $fail
