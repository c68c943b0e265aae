#!/bin/sh
# The town's panels reached by taps in the real player: a town save written by the script test
# host (TownSaveFixture), then the game bundle with the probe driven by the two input scripts on
# the stepped clock; each run's probe lines must show its path in order.
#   town-taps-run.sh WORK SCRIPT_HOST GAME_WITH_TESTS BUILDER PLAYER INPUT_DIR
work=$1 host=$2 tests_bundle=$3 builder=$4 player=$5 inputs=$6
rm -rf "$work" && mkdir -p "$work/Sandbox/Documents" "$work/Sandbox/Library/Preferences" "$work/Sandbox/Library/Caches" || exit 1
export TOVAK_SANDBOX_ROOT="$work/Sandbox"
TOVAK_FIXED_FRAME_RATE=30 "$host" --bundle "$tests_bundle" --screen 960x640@1 --prefs "$work/town.plist" \
  --tests TownSaveFixture > "$work/save.txt" 2>&1 || { cat "$work/save.txt"; exit 1; }
"$builder" --game --probe --data "$work/Game/Data" > "$work/builder.txt" 2>&1 || { cat "$work/builder.txt"; exit 1; }

# Every expected text in order, each in a line after the one before it.
in_order() {
  out=$1; shift
  rest="$out.rest"
  cp "$out" "$rest"
  for line in "$@"; do
    at=$(grep -n -F -m 1 -- "$line" "$rest" | cut -d: -f1)
    if [ -z "$at" ]; then
      echo "town taps: $(basename "$out" .txt): missing '$line'"
      grep '^probe: ' "$out" | tail -n 40
      return 1
    fi
    tail -n +"$((at + 1))" "$rest" > "$rest.next" && mv "$rest.next" "$rest"
  done
  echo "town taps: $(basename "$out" .txt): $# lines in order"
}

run() {
  name=$1 frames=$2
  cp "$work/town.plist" "$work/$name.plist"
  "$player" --bundle "$work/Game" --screen 960x640@1 --frames "$frames" --frame-time 0.033333 --seed 1 \
    --prefs "$work/$name.plist" --ads served --store "$work/Game/demo-store.txt" --input "$inputs/town-$name.txt" \
    --capture "$work/$name-frames" --capture-every 30 > "$work/$name.txt" 2>&1
  status=$?
  grep -q 'Exception: ' "$work/$name.txt" && { grep 'Exception: ' "$work/$name.txt"; return 1; }
  [ $status -eq 0 ] || { tail -n 40 "$work/$name.txt"; return 1; }
}

run skills 1080 || exit 1
in_order "$work/skills.txt" \
  'probe: press 150,280 on TopBar/townButton' \
  'probe: sound 32' \
  'probe: panel SkillTrainingPanel on' \
  'probe: press -240,90 on SkillTrainingPanel/slot1' \
  'probe: press 230,-190 on SkillTrainingPanel/trainButton' \
  'probe: sound 35' \
  'probe: press 380,220 on SkillTrainingPanel/closeButton' \
  'probe: panel SkillTrainingPanel off' \
  'probe: state day 0 gold 490 gems 20 ' \
  'probe: press 310,280 on TopBar/itemsButton' \
  'probe: panel SkillLoadoutPanel on' \
  'probe: press -240,90 on SkillLoadoutPanel/slot1' \
  'probe: press 230,-190 on SkillLoadoutPanel/equipButton' \
  'probe: sound 41' \
  'probe: press 230,-190 on SkillLoadoutPanel/equipButton' \
  'probe: sound 41' \
  'probe: press 380,220 on SkillLoadoutPanel/closeButton' \
  'probe: panel SkillLoadoutPanel off' \
  'probe: press 230,280 on TopBar/heroButton' \
  'probe: panel HeroPanel on' \
  'probe: press 420,250 on HeroPanel/closeButton' \
  'probe: panel HeroPanel off' || exit 1

run shop 1040 || exit 1
in_order "$work/shop.txt" \
  'probe: press 150,280 on TopBar/townButton' \
  'probe: sound 28' \
  'probe: panel PartShopPanel on' \
  'probe: press -330,60 on PartShopPanel/slot4' \
  'probe: press 0,-210 on PartShopPanel/buyButton' \
  'probe: sound 35' \
  'probe: press 400,240 on PartShopPanel/closeButton' \
  'probe: panel PartStoragePanel on' \
  'probe: state day 0 gold 0 gems 20 ' \
  'probe: press -330,140 on PartStoragePanel/slot0' \
  'probe: press -94,-210 on PartStoragePanel/sellButton' \
  'probe: message Sell Banner?' \
  'probe: press 5,-100 on Message Box/Button0' \
  'probe: press 94,-210 on PartStoragePanel/shopButton' \
  'probe: panel PartShopPanel on' \
  'probe: state day 0 gold 240 gems 20 ' \
  'probe: press 0,-210 on PartShopPanel/buyButton' \
  'probe: message Not enough gold. Open the gold store?' \
  'probe: press 5,-100 on Message Box/Button0' \
  'probe: panel CurrencyStorePanel on' \
  'probe: panel WorldMap on' \
  'probe: panel PartShopPanel off' || exit 1
