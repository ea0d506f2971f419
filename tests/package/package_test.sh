#!/usr/bin/env bash
# The Debian package as a school installs it: built from the build tree, checked by
# lintian, unpacked into a temporary root with dpkg-deb -x and run in place by an
# unprivileged user with a home of their own. The year must land in that user's data
# folder (0700) as a file only they can read (0600), and the program folder stays as
# it was.
#
#   package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1 build=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

bash "$src/scripts/package" --build-dir "$build" --output "$work" || fail "scripts/package (or lintian) failed"
debs=("$work"/quillo_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "scripts/package made no package"
deb=${debs[0]}
case "$(basename "$deb")" in quillo_*_amd64.deb|quillo_*_"$(dpkg --print-architecture)".deb) ;; *) fail "package name $deb" ;; esac

# ---- what the package says about itself -------------------------------------------
depends=$(dpkg-deb -f "$deb" Depends)
for need in libqt6core6 libqt6widgets6 libqt6sql6 libfbclient2 libqt6sql6-ibase firebird3.0-server-core fonts-thai-tlwg; do
  echo "$depends" | grep -Eq "(^|, )$need( |,|$)" || fail "Depends lacks $need: $depends"
done
[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)" = /etc/quillo/quillo.conf ] || fail "conffiles"
listing=$(dpkg-deb -c "$deb")
for path in ./usr/bin/quillo ./usr/bin/quillo-cli ./usr/share/quillo/VARNOKE.FD_ ./usr/share/quillo/QUILLO.inc \
            ./usr/share/quillo/quillo.png ./etc/quillo/quillo.conf ./usr/share/applications/quillo.desktop \
            ./usr/share/icons/hicolor/48x48/apps/quillo.png ./usr/share/man/man1/quillo.1.gz \
            ./usr/share/man/man1/quillo-cli.1.gz ./usr/share/doc/quillo/copyright; do
  echo "$listing" | grep -q " $path\$" || fail "the package lacks $path"
done
echo "$listing" | awk '{print $2}' | grep -qv '^root/root$' && fail "files not owned by root: $(echo "$listing" | grep -v ' root/root ')"
echo "$listing" | grep -Eq '(tests|bench|quillo-shots|quillo-mktemplate|quillo-mkicon)' && fail "the package holds build tools or tests"

# ---- unpacked in place ---------------------------------------------------------------
root=$work/root
dpkg-deb -x "$deb" "$root"
grep -q '^MasterCode=pbkdf2-sha256\$' "$root/etc/quillo/quillo.conf" || fail "the master code is not stored as a hash"
snapshot() { (cd "$root" && find . -printf '%p %m %u %s %T@\n' | LC_ALL=C sort | md5sum); }
before=$(snapshot)

home=$work/home run=$work/run
mkdir -m 700 "$home" "$run"
# As root the tool runs as the user nobody (the unpacked tree stays root's); a user runs it
# as themselves.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 "$home" "$run"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
cli() {
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$run" LANG=C.UTF-8 \
    "${as_user[@]}" "$root/usr/bin/quillo-cli" --year 2568 "$@"
}
cli open >"$work/open.out" 2>&1 || { cat "$work/open.out"; fail "open"; }
cli generate --entries 40 --seed 3 >"$work/gen.out" 2>&1 || { cat "$work/gen.out"; fail "generate"; }
cli check >"$work/check.out" 2>&1 || { cat "$work/check.out"; fail "check"; }

data=$home/.local/share/Quillo
year=$data/VARNOKE2568.FDB
[ -f "$year" ] || fail "the year is not in the user's data folder: $(cat "$work/open.out")"
grep -qF "$year" "$work/open.out" || fail "open names another file: $(cat "$work/open.out")"
[ "$(stat -c %a "$data")" = 700 ] || fail "data folder mode $(stat -c %a "$data")"
[ "$(stat -c %a "$year")" = 600 ] || fail "year file mode $(stat -c %a "$year")"
[ "$(stat -c %u "$year")" = "$(stat -c %u "$home")" ] || fail "the year is not the user's own"
[ "$before" = "$(snapshot)" ] || fail "the program folder changed"
# the engine's lock files: where the shared folder cannot be written, the user's runtime folder
if [ -d /tmp/firebird ] && ! "${as_user[@]}" test -w /tmp/firebird; then
  [ -d "$run/firebird" ] || fail "no lock folder in the user's runtime folder"
fi
echo "package: $(basename "$deb") ($(du -k "$deb" | cut -f1) KB), year $(stat -c '%a %U' "$year")"
