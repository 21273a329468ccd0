#!/usr/bin/env bash
# Builds the suite, starts the development server with its demo organisation and the
# programs in a private demo profile (never the user's own settings).
#   bash scripts/demo.sh                  the demo: the messenger opens its login dialog
#                                         (until an account with automatic login is saved)
#   bash scripts/demo.sh --auto-login     the demo account is saved first and signs in by itself
#   bash scripts/demo.sh --offer-upgrade  the server also offers an upgrade (this build,
#                                         signed with the server's development key)
set -euo pipefail
server_args=()
upgrade=0
auto_login=0
for arg in "$@"; do
  case "$arg" in
    --offer-upgrade) upgrade=1; server_args+=(--update-version 9.9.9.9) ;;
    --auto-login) auto_login=1 ;;
    *) echo "usage: bash scripts/demo.sh [--auto-login] [--offer-upgrade]" >&2; exit 2 ;;
  esac
done
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash scripts/install-deps.sh
# The programs need a display; without one the demo runs on a private virtual screen.
if [ -z "${DISPLAY:-}" ] && [ -z "${ORVI_DEMO_IN_XVFB:-}" ]; then
  echo "demo: no DISPLAY; running on a virtual screen (xvfb-run)"
  export ORVI_DEMO_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
PRESET="${PRESET:-debug}"
cmake --preset "$PRESET" >/dev/null
cmake --build --preset "$PRESET" -j "$(nproc)"

build="$top/build/$PRESET"
dist="$build/dist"
demo="${ORVI_DEMO_HOME:-$top/build/demo-home}"
mkdir -p "$demo"
export HOME="$demo" XDG_CONFIG_HOME="$demo/.config" XDG_DATA_HOME="$demo/.local/share" \
       XDG_CACHE_HOME="$demo/.cache" XDG_STATE_HOME="$demo/.local/state"
unset ORVI_DATA_DIR ORVI_CONFIG_DIR ORVI_CACHE_DIR ORVI_STATE_DIR ORVI_PROGRAM_DIR
# Locks and window links of the demo stay apart from a messenger the user runs.
export ORVI_RUNTIME_DIR="$demo/run"
mkdir -p "$ORVI_RUNTIME_DIR" && chmod 700 "$ORVI_RUNTIME_DIR"

rm -f "$demo/ports"
"$build/tools/orvi-devserver" --port-file "$demo/ports" --data-dir "$demo/server" \
  --signing-key "$demo/update-signing-key.pem" "${server_args[@]}" &
server=$!
pids=($server)
# Ending the demo ends everything it started.
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$demo/ports" ] && break; sleep 0.1; done
web_port=$(sed -n 's/^web=//p' "$demo/ports")
msg_port=$(sed -n 's/^msg=//p' "$demo/ports")
export ORVI_WEB_BASE="http://127.0.0.1:$web_port" ORVI_MESSAGING_PORT="$msg_port"
if [ $upgrade -eq 1 ]; then
  # The updater checks the package against the development server's key.
  export ORVI_UPDATE_SIGNING_KEY="$(cat "$demo/server/update-devkey.pub")"
  echo "demo: the server offers an upgrade; accept it in the messenger to see the updater at work"
fi

# The programs run in the Korean locale, so the softphone shows its Korean texts as its
# users see them (install-deps makes the locale when it is missing).
if locale -a 2>/dev/null | grep -qix 'ko_KR.utf8'; then
  export LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8
  unset LANGUAGE LC_MESSAGES
else
  echo "demo: the ko_KR.UTF-8 locale is missing; the programs follow the current locale"
fi

started=0
if [ -x "$dist/Orvi" ]; then
  # The demo account is the demo organisation's 김민준 과장.
  if [ $auto_login -eq 1 ]; then
    echo "demo1234" | "$build/tools/orvi-demo-account" VARTO demo
    echo "demo: starting the messenger (demo account \"demo\", company VARTO, signs in by itself)"
  else
    echo "demo: starting the messenger; in its login dialog choose 바르토, ID demo, password demo1234"
  fi
  "$dist/Orvi" &
  pids+=($!)
  started=1
fi
# The messenger starts the softphone beside its main window and gives it the user's
# identity; it closes it again when it ends.
[ $started -eq 1 ] || echo "demo: the programs are not built yet; only the development server runs"
echo "demo: development server at $ORVI_WEB_BASE (messaging port $msg_port); Ctrl+C ends the demo"
wait $server
