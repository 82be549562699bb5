#!/usr/bin/env bash
# Starts the real executable under Xvfb with a program folder holding Temp/
# files of both letter cases, finds its main window by title, checks the
# clean-up and saves a screenshot. Usage: main_window.sh ZENKAVO_BINARY OUT_DIR
set -euo pipefail
bin=$1
out=$2
mkdir -p "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Temp"
touch "$home/Temp/a.ftn" "$home/Temp/B.FTN" "$home/Temp/c.jpg" "$home/Temp/D.JPG" "$home/Temp/keep.png"

cat > "$home/session.sh" <<SESSION
#!/usr/bin/env bash
set -u
export ZENKAVO_HOME="$home"
export XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime"
mkdir -p "\$XDG_RUNTIME_DIR" && chmod 700 "\$XDG_RUNTIME_DIR"
"$bin" >"$home/client.log" 2>&1 &
pid=\$!
found=1
for _ in \$(seq 1 100); do
  if xwininfo -root -tree | grep -q '"Zenkavo Client 3.67p"'; then found=0; break; fi
  sleep 0.1
done
sleep 1
import -window root "$out/main_window.png" 2>/dev/null || true
kill \$pid 2>/dev/null; wait \$pid 2>/dev/null
exit \$found
SESSION
chmod +x "$home/session.sh"

if ! xvfb-run -a -s "-screen 0 1280x1024x24" "$home/session.sh"; then
  echo "main window 'Zenkavo Client 3.67p' not found"
  cat "$home/client.log" || true
  exit 1
fi
left=$(cd "$home/Temp" && ls | sort | tr '\n' ' ')
if [ "$left" != "keep.png " ]; then
  echo "Temp/ not cleaned at the first show: $left"
  exit 1
fi
echo "main window found, Temp/ cleaned; screenshot: $out/main_window.png"
