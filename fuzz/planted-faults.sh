#!/usr/bin/env bash
# Plants faults one at a time in a copy of the plug-in and the pixel kernels and prints, for
# each, whether the unit suite (ctest labels plugin, render, pixels, simhost) and the host
# fuzzer (its corpus, then SECONDS of fuzzing) catch it. The repository's files are never
# changed: a commit's tree is copied into build/planted/<commit>/tree and built there.
# Usage: fuzz/planted-faults.sh [--commit REV] [--seconds N] [--jobs N] [--no-unit] [--no-fuzz] [NAME...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
commit=HEAD seconds=60 jobs=4 unit=1 fuzz=1
only=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --commit) commit=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --no-unit) unit=0; shift ;;
    --no-fuzz) fuzz=0; shift ;;
    -*) echo "planted-faults.sh: unknown option $1" >&2; exit 2 ;;
    *) only+=("$1"); shift ;;
  esac
done

# One fault a line: name, file, sed script. Each sed script holds alternatives where the trees
# compared differ; a fault whose script changes nothing in a tree is reported as not planted.
FAULTS=$(cat <<'EOF'
opacity-truncated	src/PelundPlugin.cpp	s/255.0 \* info.opacityFraction + 0.5/255.0 * info.opacityFraction/
opacity16-truncated	src/PelundPlugin.cpp	s/32768.0 \* info.opacityFraction + 0.5/32768.0 * info.opacityFraction/
opacity16-capped-at-full	src/PelundPlugin.cpp	s/0.0, 65535.0))/0.0, 32768.0))/
opacity-whole-percent	src/PelundPlugin.cpp	s/DoubleFromFixed(params.opacity.u.fd.value)/(params.opacity.u.fd.value >> 16)/; s/static_cast<double>(params.opacity.u.fd.value) \/ 65536.0/(params.opacity.u.fd.value >> 16)/
rgb-only-ignored	src/PelundPlugin.cpp	s/mode.rgb_only = info.rgbOnly && info.mode <= LAST_RGB_MODE_ITEM;/mode.rgb_only = false;/
rgb-only-on-mattes	src/PelundPlugin.cpp	s/mode.rgb_only = info.rgbOnly && info.mode <= LAST_RGB_MODE_ITEM;/mode.rgb_only = info.rgbOnly;/
rgb-only-record-is-one	src/PelundPlugin.cpp	s/info.rgbOnly = params.rgbOnly.u.bd.value != 0;/info.rgbOnly = params.rgbOnly.u.bd.value == 1;/
menu-item-wrong-mode	src/ModeMenu.h	s/{"Screen", PF_Xfer_SCREEN, true}/{"Screen", PF_Xfer_LIGHTEN, true}/
last-item-is-copy	src/ModeMenu.h	s/item >= 1 && item <= MODE_ITEM_COUNT ?/item >= 1 \&\& item < MODE_ITEM_COUNT ?/
greyed-out-one-early	src/PelundPlugin.cpp	s/u.pd.value > LAST_RGB_MODE_ITEM)/u.pd.value >= LAST_RGB_MODE_ITEM)/
extent-one-short	src/PelundPlugin.cpp	s/if (max.right < width) max.right = width;/if (max.right < width) max.right = width - 1;/
extent-flag-dropped	src/PelundPlugin.cpp	s/output.flags |= PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS;/(void)output;/
downsample-y-ignored	src/PelundPlugin.cpp	s/checkout.ref_height \* DownsampleFactor(in_data->downsample_y)/checkout.ref_height * 1.0/
max-rect-replaced	src/PelundPlugin.cpp	s/UnionLRect(&checkout.max_result_rect, &extra->output->max_result_rect);/extra->output->max_result_rect = checkout.max_result_rect;/
zero-alpha-rgb-not-asked	src/PelundPlugin.cpp	s/request.preserve_rgb_of_zero_alpha = true;/request.preserve_rgb_of_zero_alpha = false;/
on-top-draws-original-twice	src/PelundPlugin.cpp	0,/base = &input;/s//base = \&original;/
far-edge-clipped-row-short	src/PelundPlugin.cpp	s/ClampToLong(bottom, 0, output.height)}/ClampToLong(bottom, 0, output.height - 1)}/
far-bottom-not-checked	src/PelundPlugin.cpp	s/FitsInLong(right) && FitsInLong(bottom)/FitsInLong(right)/
about-text-wrong	src/PelundPlugin.cpp	s/"%s, v%d.%d%d\\r%s"/"%s, v%d.%d.%d\\r%s"/
host-flags-dropped	src/PelundPlugin.cpp	s/out_data->out_flags |= PELUND_OUT_FLAGS;/out_data->out_flags = PELUND_OUT_FLAGS;/
version-wrong	src/PelundPlugin.cpp	s/out_data->my_version = PELUND_VERSION;/out_data->my_version = PELUND_VERSION + 1;/
blend-at-low-quality	src/PelundPlugin.cpp	s/transfer_rect(in_data->effect_ref, PF_Quality_HI/transfer_rect(in_data->effect_ref, PF_Quality_LO/
clear-not-transparent	src/PelundPlugin.cpp	s/const PF_Pixel transparent{};/const PF_Pixel transparent{1, 0, 0, 0};/
kernel-screen-halved	simhost/pixels/TransferModes.h	s/return cb + cs - cb \* cs;/return cb + cs - 0.5f * cb * cs;/
kernel-luma-weights	simhost/pixels/Compositing.h	s/0.59f \* c.g + 0.11f \* c.b/0.59f * c.g + 0.12f * c.b/
kernel-zero-alpha-blends	simhost/pixels/Compositing.h	0,/return SelectPx<N>(a == 0.0f, d, out);/s//return out;/
kernel-copy-full-blends	simhost/pixels/TransferModes.h	s/if (o == 1.0f) return s;.*//
kernel-stencil-as-silhouette	simhost/pixels/TransferModes.h	s/kStencil ? 1.0f - o \* (1.0f - m) : 1.0f - o \* m/1.0f - o * m/
kernel-8bit-rgb-only-ignored	simhost/pixels/PixelLanes.h	s/w |= keepAlpha ? old \& 0xFFu : level(v.a);/w |= keepAlpha ? level(v.a) | (old \& 0u) : level(v.a);/
kernel-16bit-truncates	simhost/pixels/PixelLanes.h	s/\* 32768.0f + 0.5f/* 32768.0f/
kernel-8bit-opacity-over-256	simhost/pixels/TransferRect.cpp	s/static_cast<float>(mode.opacity) \/ 255.0f/static_cast<float>(mode.opacity) \/ 256.0f/
kernel-row-tail-skipped	simhost/pixels/RowKernels.cpp	s/if (x == job.width) continue;/if (x != job.width + 1) continue;/
EOF
)

commit=$(git -C "$here" rev-parse "$commit")
rev=${commit:0:7}
scratch=$here/build/planted/$rev
tree=$scratch/tree
export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR=/work CCACHE_NOHASHDIR=1
mkdir -p "$tree"
# The commit's files, fresh: whatever a stopped run left planted goes before the first build.
git -C "$here" archive "$commit" | tar -x -m -C "$tree"
common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
[[ -f $scratch/unit/build.ninja ]] ||
  cmake -S "$tree" -B "$scratch/unit" "${common[@]}" -DPELUND_BUILD_TOOLS=OFF >"$scratch/unit-configure.log"
[[ -f $scratch/fuzz/build.ninja ]] ||
  cmake -S "$tree" -B "$scratch/fuzz" "${common[@]}" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DPELUND_FUZZ=ON -DPELUND_SANITIZE=ON -DPELUND_BUILD_TESTS=OFF >"$scratch/fuzz-configure.log"

build() {
  local ok=1
  if ((unit)); then cmake --build "$scratch/unit" -j "$jobs" >"$scratch/build.log" 2>&1 || ok=0; fi
  if ((fuzz)); then cmake --build "$scratch/fuzz" -j "$jobs" --target pelund-fuzz-host >>"$scratch/build.log" 2>&1 || ok=0; fi
  ((ok))
}

# "yes" when the unit suite fails.
unit_verdict() {
  ((unit)) || { echo -; return; }
  if ctest --test-dir "$scratch/unit" -j "$jobs" --timeout 300 -L 'plugin|render|pixels|simhost' >"$scratch/unit.log" 2>&1
  then echo no; else echo yes; fi
}

# "yes" when the fuzzer finds an input that breaks its oracle.
fuzz_verdict() {
  ((fuzz)) || { echo -; return; }
  local work=$scratch/fuzz-run max_len
  # As the tree's own runs cap the inputs.
  max_len=$(awk '$1 == "host" { print $4 }' "$scratch/fuzz/fuzz-targets.txt")
  rm -rf "$work" && mkdir -p "$work/corpus"
  # shellcheck source=fuzz-env.sh
  if (. "$here/fuzz/fuzz-env.sh" && cd "$work" &&
      "$scratch/fuzz/fuzz/host/pelund-fuzz-host" -max_total_time="$seconds" -timeout=10 -max_len="$max_len" \
        -artifact_prefix="$work/" "$work/corpus" "$tree/fuzz/host/corpus" >"$work/log" 2>&1)
  then echo no; else echo yes; fi
}

echo "Building $rev's tree in $scratch ..."
build || { echo "planted-faults.sh: the unplanted tree does not build; see $scratch/build.log" >&2; exit 1; }
printf '%-30s %-5s %-5s\n' fault unit fuzz
while IFS=$'\t' read -r name file script; do
  if [[ ${#only[@]} -gt 0 && ! " ${only[*]} " =~ " $name " ]]; then continue; fi
  target=$tree/$file
  # From the repository, not the copy: an earlier run that was stopped may have left its fault.
  git -C "$here" show "$commit:$file" >"$scratch/original"
  cp "$scratch/original" "$target"
  sed -i -e "$script" "$target"
  if cmp -s "$target" "$scratch/original"; then
    printf '%-30s %s\n' "$name" "not planted: its script matches nothing in $file"
    continue
  fi
  if build; then
    u=$(unit_verdict) f=$(fuzz_verdict)
    printf '%-30s %-5s %-5s\n' "$name" "$u" "$f"
  else
    printf '%-30s %s\n' "$name" "refused by the build"
  fi
  cp "$scratch/original" "$target"
done <<<"$FAULTS"
build >/dev/null || true
