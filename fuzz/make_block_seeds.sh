#!/bin/sh
# Writes the fuzz seeds that cross the 64 KiB blocks in which the converter
# and the import command read: a block boundary falls inside the codes of a
# record (at 65536), inside a line of some 3000 bytes (at 131072) and between
# the CR and the LF of a line end (at 196608). Each seed stays under the
# fuzz runs' -max_len of 200000 bytes. Run from the project's root:
#   sh fuzz/make_block_seeds.sh
set -eu
export LC_ALL=C

# seed TARGET: one seed. `size` counts the bytes of the file, which for the
# import target follow the byte that picks its options.
seed() {
  awk -v target="$1" '
    function put(text) { printf "%s", text; size += length(text) }
    # A record of seven codes, a blank and a count: history n of the 127 with a capture.
    function record(n,   bits, k, codes) {
      bits = n % 127 + 1
      codes = ""
      for (k = 0; k < 7; k++) { codes = codes (bits % 2); bits = int(bits / 2) }
      return codes (target == "run" ? sprintf(" %4d", n % 9 + 1) : sprintf(" %d;", n % 9 + 1))
    }
    # Records up to `stop` bytes, the last one padded with blanks to end there.
    function fill(stop,   line) {
      for (;;) {
        line = record(n++)
        if (size + length(line) + 1 + length(line) + 1 > stop) break
        put(line "\n")
      }
      line = line sprintf("%" (stop - size - length(line) - 1) "s", "")
      put(line "\n")
    }
    BEGIN {
      size = 0
      if (target == "run") {
        put("TITLE block boundaries\nFORMAT (7I1,1X,I4)\nPERIODS=7\n")
      } else {
        printf "%c", 5  # --shape histories --pool: the target checks the m-array of the histories read
        put("/* history, count; the blocks end inside a history, a long line and a line end */\n")
      }
      fill(65536 - 3)
      put(record(n++) "\n")  # the boundary falls after its third code
      fill(131072 - 1500)
      # A line of some 3000 bytes: a record with a long tail past column 120,
      # or a comment for the import.
      tail = sprintf("%2900s", "")
      gsub(/ /, "x", tail)
      put(target == "run" ? record(n++) sprintf("%108s", "") tail "\n" : "/* " tail " */\n")
      fill(196608 - 14)
      put(record(n++))
      put(sprintf("%" (196608 - 1 - size) "s", "") "\r\n")
      fill(199000)
    }'
}

seed run > fuzz/corpus/run/block-boundaries.txt
seed import > fuzz/corpus/import/block-boundaries.txt
