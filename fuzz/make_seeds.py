#!/usr/bin/env python3
"""Builds the seed corpus of the fuzz targets in fuzz/corpus/ from the real card files beside
the repository and a few cards made here. Run it again only to change the seeds; the fuzz runs
use the committed files.

    fuzz/make_seeds.py [FIXTURES_DIR]     (default: ../shared/fixtures/cards beside the repo)

The single-save seeds also take the .psv file from the folder of other formats beside it
(FIXTURES_DIR/../formats).
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "shared",
                                                               "fixtures", "cards")
FORMATS = os.path.join(FIXTURES, "..", "formats")

MCD, MEM, MLB, MC, GME, DDF = range(6)
HEADER = {MCD: 0, MEM: 64, MLB: 0, MC: 0, GME: 3904, DDF: 0}
FRAME, BLOCK, SLOTS = 0x80, 8192, 15

OWN, ANOTHER, NEW, LIBRARY, OWN_OTHER, TWICE = range(6)
HARD_LINK = 0x80
STAYS_BROKEN = 0x80
NONE = 0xFF


def fixture(name, folder=FIXTURES):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def xor(frame):
    x = 0
    for b in frame[:FRAME - 1]:
        x ^= b
    return bytes(frame[:FRAME - 1]) + bytes([x])


def frame(state, size=0, link=0xFFFF, code=b""):
    f = bytearray(FRAME)
    f[0] = state
    f[4:8] = struct.pack("<I", size)
    f[8:10] = struct.pack("<H", link)
    f[0x0C:0x0C + len(code)] = code
    return xor(f)


def block(tag):
    b = bytearray(BLOCK)
    b[0:2] = b"SC"
    b[0x200:0x200 + len(tag)] = tag
    return bytes(b)


def library(entries, short_last=False):
    """A Memory Library file: per entry the frame, a frame's gap, then the block."""
    out = b"".join(f + bytes(FRAME) + b for f, b in entries)
    return out[:-BLOCK // 2] if short_last else out


def chain(image, p, header=0):
    """The (frame, block) of each block of the save starting at position p, following its
    links."""
    card = image[header:]
    entries, q, seen = [], p, set()
    while 0 <= q < SLOTS and q not in seen and len(seen) < SLOTS:
        seen.add(q)
        f = card[FRAME * (q + 1):FRAME * (q + 2)]
        entries.append((f, card[BLOCK * (q + 1):BLOCK * (q + 2)]))
        q = struct.unpack("<H", f[8:10])[0]
    return entries


def image_to_library(image, header=0):
    """The saves of a card image as Memory Library entries, following each save's links."""
    entries = []
    for p in range(SLOTS):
        if image[header + FRAME * (p + 1)] == 0x51:
            entries += chain(image, p, header)
    return library(entries)


def mcs(entries):
    """A .mcs file: the save's first frame, then its blocks."""
    return entries[0][0] + b"".join(b for _, b in entries)


def psv(name, blocks, start=0x84):
    """A .psv file: the header naming the save, then its blocks from offset start."""
    data = b"".join(blocks)
    head = bytearray(start)
    head[0:4] = b"\0VSP"
    head[0x3C:0x48] = struct.pack("<III", 1, len(data), start)
    head[0x64:0x64 + len(name)] = name
    return bytes(head) + data


def with_header(image, container):
    return bytes(HEADER[container]) + image


def save_seed(source, mode, other, card, other_file=b"", delete=NONE, copies=0, copy_from=0,
              fault_at=0, fault_count=1, fault_stride=1):
    """fault_count 1 to 4, or STAYS_BROKEN."""
    failing = STAYS_BROKEN if fault_count == STAYS_BROKEN else fault_count - 1
    head = bytes([source, mode, other, delete, (copies << 5) | copy_from, fault_at,
                  failing | (fault_stride - 1) << 2]) + struct.pack("<I", len(card))[:3]
    return head + card + other_file


def write(folder, name, data):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


def main():
    own_file = 6  # added to the container: write back into the card's own file
    three_entry_save = [
        (frame(0x51, 3 * BLOCK, 1, b"BESLES-000"), block(b"first")),
        (frame(0x52, 0, 2), block(b"middle")),
        (frame(0x53), block(b"last")),
        (frame(0xA1, BLOCK, code=b"BESLES-111"), block(b"deleted")),
        (frame(0x51, BLOCK, code=b"BASLUS-222"), block(b"one")),
    ]
    made_library = library(three_entry_save, short_last=True)
    gt2_library = image_to_library(fixture("memcardpro-gt2-chains.mcd"))
    two_block_library = image_to_library(fixture("two-block-saves.mcr"))

    # The loader and the writers: every real card in its own container, half of them written
    # back into their own file, and a few made here.
    natural = {".mcd": MCD, ".mcr": MC, ".gme": GME}
    for n, name in enumerate(sorted(os.listdir(FIXTURES))):
        ext = os.path.splitext(name)[1]
        if ext in natural:
            write("load", os.path.splitext(name)[0],
                  bytes([natural[ext] + own_file * (n % 2)]) + fixture(name))
    write("load", "library-made", bytes([MLB]) + made_library)
    write("load", "library-gt2-chains", bytes([MLB + own_file]) + gt2_library)
    write("load", "mem-two-block-saves", bytes([MEM]) + with_header(fixture("two-block-saves.mcr"), MEM))
    write("load", "ddf-short", bytes([DDF + own_file]) + fixture("one-deleted.mcr")[:3 * BLOCK + 100])
    write("load", "empty", bytes([MCD]))

    # The write paths: each mode, containers and edits mixed, three of them with a failing step.
    one_deleted = fixture("one-deleted.mcr")
    short_gme = fixture("dexdrive-short.gme")
    write("save", "own-mc-two-block", save_seed(MC, OWN, MC, fixture("two-block-saves.mcr"), delete=0))
    write("save", "own-mcd-full-copy-in", save_seed(
        MCD, OWN, MC, fixture("memcardpro-gt2-chains.mcd"), one_deleted, delete=1, copies=1))
    write("save", "another-gme-short", save_seed(
        MC, ANOTHER, GME, fixture("deleted-jp-title-no-nul.mcr"), short_gme))
    write("save", "new-gme-to-mem", save_seed(
        GME, NEW, MEM, fixture("dexdrive-fragmented-chain.gme"), delete=0))
    write("save", "library-jp-copies", save_seed(
        MCD, LIBRARY, MLB, fixture("jp-titles-reserved-bytes.mcd"), two_block_library, delete=2,
        copies=2))
    write("save", "library-made", save_seed(MLB, LIBRARY, MLB, made_library, gt2_library,
                                            delete=0, copies=1, copy_from=1))
    write("save", "own-other-mcd-to-ddf", save_seed(
        MCD, OWN_OTHER, DDF, fixture("three-block-ff-free.mcd"), made_library, copies=3))
    write("save", "own-linked-fault", save_seed(
        MC, OWN | HARD_LINK, MC, fixture("full-15-saves-jp.mcr"), delete=3, fault_at=60,
        fault_stride=4))
    write("save", "another-mlb-broken-disk", save_seed(
        MC, ANOTHER, MLB, fixture("blank-mixed-free.mcr"), made_library, copies=1, fault_at=2,
        fault_count=STAYS_BROKEN, fault_stride=3))
    write("save", "own-gme-fault", save_seed(
        GME, OWN, GME, fixture("dexdrive-zero-header.gme"), one_deleted[:2 * BLOCK], copies=1,
        fault_at=3, fault_count=2, fault_stride=12))
    write("save", "twice-mcd-full", save_seed(
        MCD, TWICE, MC, fixture("memcardpro-gt2-chains.mcd"), one_deleted, delete=0, copies=1))
    write("save", "twice-linked-mem-fault", save_seed(
        MEM, TWICE | HARD_LINK, MLB, with_header(fixture("jp-titles-reserved-bytes.mcd"), MEM),
        made_library, delete=4, copies=2, fault_at=40, fault_stride=5))
    write("save", "empty-files", save_seed(MEM, OWN, MEM, b""))

    # The single-save reader: the target reads each input as a .mcs file, as a .psv file and as
    # bare blocks, so each seed is one of those forms.
    two_block = fixture("two-block-saves.mcr")
    write("single_save", "mcs-two-block", mcs(chain(two_block, 0)))
    write("single_save", "mcs-jp-20-char-name", mcs(chain(fixture("full-15-saves-jp.mcr"), 1)))
    write("single_save", "mcs-deleted-chain",
          mcs(chain(fixture("deleted-jp-title-no-nul.mcr"), 5)))
    # Three blocks whose first frame's size says two.
    write("single_save", "mcs-size-says-two", mcs(
        [(frame(0x51, 2 * BLOCK, 1, b"BESLES-000"), block(b"first"))] + three_entry_save[1:3]))
    write("single_save", "psv-ps3", fixture("ps3-single-save.psv", FORMATS))
    write("single_save", "psv-two-block-gap",
          psv(b"BASLUS-010131B-1", [b for _, b in chain(two_block, 2)], start=0x200))
    write("single_save", "blocks-one", chain(one_deleted, 1)[0][1])
    write("single_save", "blocks-three",
          b"".join(b for _, b in chain(fixture("three-block-ff-free.mcd"), 0)))


if __name__ == "__main__":
    main()
