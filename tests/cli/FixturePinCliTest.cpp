/*
 * Runs the command line in-process over each fixture card and compares a hashed summary of every
 * run with a table kept in the source. For each card, PinLines makes a private copy in a temporary
 * folder, runs the reading commands and then one conversion per card format, and turns each result
 * into a line of text. Relative strips the folder from both streams before they are hashed, so a
 * line depends on the answer and not on where the copy sat. The test gathers the lines of all
 * cards in order and hands them to ExpectPinned together with kPinned. A line holds hashes and no
 * text, so it shows that an answer changed and which run gave it, but not what the new answer
 * says.
 */
#include "CliRun.h"
#include "PinTable.h"
#include "TempDir.h"

#include "cardfile/CardFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// What list, check and convert give every real card, boiled down to one line a run: the tool's
// insides may be rearranged, its answers never. Set QUILLBOX_PRINT_PIN=1 to print the lines of
// the current code.
namespace {

namespace fs = std::filesystem;
using clitest::Cli;
using testsupport::Fnv;
using testsupport::Hex;

// The folder the copies sit in differs from run to run; the rest of a message does not.
std::string Relative(std::string text, const std::string& folder) {
    // The search starts again from the front after each erasure, so every occurrence goes, even
    // one formed when the text on both sides of a cut joins up. The folder must not be empty: an
    // empty string is found at 0 each time and erasing it removes nothing, so the loop would not
    // end. PinLines meets this by passing a path that ends in a slash.
    for (auto at = text.find(folder); at != std::string::npos; at = text.find(folder)) {
        // Only the folder part is cut and the file name after it stays. With the folder "/tmp/x/",
        // the text "/tmp/x/out.mem" becomes "out.mem", so a message that names the wrong file
        // still changes the hash.
        text.erase(at, folder.size());
    }
    // The text was taken by value, so the caller's Result keeps its full paths.
    return text;
}

// Hashes the raw bytes of a whole file, with no paths stripped as is done for the streams. Files
// with equal bytes get equal hashes, which is why the mc and ddf conversions of one card can show
// the same value in the table, such as 5b0cd14039282af9 for blank-mixed-free.mcr.
std::string FileHash(const std::string& path) {
    const auto bytes = testsupport::ReadBytes(path);
    return Hex(Fnv(bytes));
}

// Gives the lines of one card in a fixed order: four for list and check, each plain and with
// --json, then one for each entry of kAllCardFormats. With the six formats in the table that makes
// ten lines a card. The commands only ever get the path of the copy, so the fixture itself is just
// read.
std::vector<std::string> PinLines(const fs::path& fixture) {
    testsupport::TempDir dir;
    // The file name serves twice: it starts every line of this card, and the copy keeps it. Its
    // extension has to survive the copying because the tool reads a card by its extension, a .gme
    // file as GME and a .mcr file as MCD.
    const std::string name = fixture.filename().string();
    const std::string card = dir.File(name);
    // This overload of copy_file throws when the copy can't be made, so the commands below don't
    // run on a card that isn't there.
    fs::copy_file(fixture, card);
    // The trailing slash is part of what gets stripped. Without it a path would be left as
    // "/out.mem" and every hash of a text that names a file would differ from its pinned value.
    const std::string folder = dir.Path().string() + "/";
    std::vector<std::string> lines;
    // Builds one line from the card, the command, the exit code and the hashes of the two streams,
    // as in "one-deleted.mcr|check|0|out 8c9d9d0df2e253f8|err cbf29ce484222325". It captures by
    // reference and appends to lines, so the order of the calls is the order of the lines. The
    // layout has to match the entries of kPinned character for character, so a change to a
    // separator here means new lines for the whole table.
    const auto pin = [&](const std::string& what, const clitest::Result& r) {
        // The exit code stays in plain digits, so a change from done to refused can be read
        // straight from the line, while a change of wording shows only in a hash.
        lines.push_back(name + "|" + what + "|" + std::to_string(r.code) + "|out " +
                        Hex(Fnv(Relative(r.out, folder))) + "|err " +
                        Hex(Fnv(Relative(r.err, folder))));
    };
    pin("list", Cli({"list", card}));
    pin("list --json", Cli({"list", "--json", card}));
    pin("check", Cli({"check", card}));
    pin("check --json", Cli({"check", "--json", card}));
    // The card's own format is not left out: converting to it is refused, and that refusal is
    // pinned too. For an MCD card the "convert mcd" line has exit code 1, and its err hash,
    // 0edf021dee6a8a2c, is the same for every card because the message names neither card nor
    // folder once stripped.
    for (const CardFormat format : kAllCardFormats) {
        const std::string to = FormatName(format);
        // Each format gets a target name of its own, out.mem or out.gme for example. Converting
        // into a card that exists merges with the saves already there, so a shared name would let
        // one conversion affect the file hash of the next.
        const std::string target = dir.File(std::string("out.") + to);
        const auto r = Cli({"convert", "--force", "--to", to, card, target});
        pin(std::string("convert ") + to, r);
        // Only a conversion that succeeded has its target hashed. A refused one ends its line at
        // the err hash, so a conversion that starts or stops working changes the shape of its line
        // as well as the code in it.
        if (r.code == 0) {
            // This extends the line that pin has just appended, so it must stay directly after
            // that call. For blank-mixed-free.mcr and gme it adds "|file 69df5bffc56b0ed4".
            lines.back() += "|file " + FileHash(target);
        }
    }
    // Compared after all the runs, so a write to the source by list, check or any conversion shows
    // up here, whichever command made it. The untouched fixture is the reference. EXPECT is used
    // because an ASSERT can't stand in a function that returns a value, and the lines are still
    // returned when it fails.
    EXPECT_EQ(FileHash(card), FileHash(fixture.string())) << name << " was changed";
    return lines;
}

// clang-format off
const char* const kPinned[] = {
    R"pin(blank-mixed-free.mcr|list|0|out cbf29ce484222325|err cbf29ce484222325)pin",
    R"pin(blank-mixed-free.mcr|list --json|0|out 29b861942d349b11|err cbf29ce484222325)pin",
    R"pin(blank-mixed-free.mcr|check|0|out 8c9d9d0df2e253f8|err cbf29ce484222325)pin",
    R"pin(blank-mixed-free.mcr|check --json|0|out 74483180191de661|err cbf29ce484222325)pin",
    R"pin(blank-mixed-free.mcr|convert mcd|1|out cbf29ce484222325|err 0edf021dee6a8a2c)pin",
    R"pin(blank-mixed-free.mcr|convert mem|0|out 1c6a73d069aac4ee|err cbf29ce484222325|file fbe4928f8fb7cd2d)pin",
    R"pin(blank-mixed-free.mcr|convert mlb|0|out cce782d03c30ff2e|err cbf29ce484222325|file cbf29ce484222325)pin",
    R"pin(blank-mixed-free.mcr|convert mc|0|out 8d01c53d184d3353|err cbf29ce484222325|file 5b0cd14039282af9)pin",
    R"pin(blank-mixed-free.mcr|convert gme|0|out 508b677cbbce13d8|err cbf29ce484222325|file 69df5bffc56b0ed4)pin",
    R"pin(blank-mixed-free.mcr|convert ddf|0|out 41e21294a60bccdf|err cbf29ce484222325|file 5b0cd14039282af9)pin",
    R"pin(deleted-chain-cleared-links.mcd|list|0|out 4a80a1ce8029bc08|err cbf29ce484222325)pin",
    R"pin(deleted-chain-cleared-links.mcd|list --json|0|out aa6e53d4c7df3b0f|err cbf29ce484222325)pin",
    R"pin(deleted-chain-cleared-links.mcd|check|1|out de686909e33e8fc5|err cbf29ce484222325)pin",
    R"pin(deleted-chain-cleared-links.mcd|check --json|1|out de81a8360e6996a0|err cbf29ce484222325)pin",
    R"pin(deleted-chain-cleared-links.mcd|convert mcd|1|out cbf29ce484222325|err 0edf021dee6a8a2c)pin",
    R"pin(deleted-chain-cleared-links.mcd|convert mem|0|out 1c6a73d069aac4ee|err cbf29ce484222325|file 808971416c530b8d)pin",
    R"pin(deleted-chain-cleared-links.mcd|convert mlb|0|out cce782d03c30ff2e|err 16d853bdc9f3b93e|file 27710f6f51d25710)pin",
    R"pin(deleted-chain-cleared-links.mcd|convert mc|0|out 8d01c53d184d3353|err cbf29ce484222325|file 863d7bb5a3c2ff01)pin",
    R"pin(deleted-chain-cleared-links.mcd|convert gme|0|out 508b677cbbce13d8|err cbf29ce484222325|file e8ab148e841890a3)pin",
    R"pin(deleted-chain-cleared-links.mcd|convert ddf|0|out 41e21294a60bccdf|err cbf29ce484222325|file 863d7bb5a3c2ff01)pin",
    R"pin(deleted-jp-title-no-nul.mcr|list|0|out 0d6692d4de918592|err cbf29ce484222325)pin",
    R"pin(deleted-jp-title-no-nul.mcr|list --json|0|out 8b3b7b2d187e00fb|err cbf29ce484222325)pin",
    R"pin(deleted-jp-title-no-nul.mcr|check|0|out 8c9d9d0df2e253f8|err cbf29ce484222325)pin",
    R"pin(deleted-jp-title-no-nul.mcr|check --json|0|out 13a8a0e0f86e053d|err cbf29ce484222325)pin",
    R"pin(deleted-jp-title-no-nul.mcr|convert mcd|1|out cbf29ce484222325|err 0edf021dee6a8a2c)pin",
    R"pin(deleted-jp-title-no-nul.mcr|convert mem|0|out 1c6a73d069aac4ee|err cbf29ce484222325|file 336a7fd0108901c9)pin",
    R"pin(deleted-jp-title-no-nul.mcr|convert mlb|0|out cce782d03c30ff2e|err 2b0593f5ac2904f1|file ea224decca705a31)pin",
    R"pin(deleted-jp-title-no-nul.mcr|convert mc|0|out 8d01c53d184d3353|err cbf29ce484222325|file 7226da458b8361b5)pin",
    R"pin(deleted-jp-title-no-nul.mcr|convert gme|0|out 508b677cbbce13d8|err cbf29ce484222325|file 59719b046f9f1787)pin",
    R"pin(deleted-jp-title-no-nul.mcr|convert ddf|0|out 41e21294a60bccdf|err cbf29ce484222325|file 7226da458b8361b5)pin",
    R"pin(dexdrive-fragmented-chain.gme|list|0|out e1cb6d49978c90d0|err cbf29ce484222325)pin",
    R"pin(dexdrive-fragmented-chain.gme|list --json|0|out 176e6cdf7457beb6|err cbf29ce484222325)pin",
    R"pin(dexdrive-fragmented-chain.gme|check|0|out 8c9d9d0df2e253f8|err cbf29ce484222325)pin",
    R"pin(dexdrive-fragmented-chain.gme|check --json|0|out dce82ea778a66cc3|err cbf29ce484222325)pin",
    R"pin(dexdrive-fragmented-chain.gme|convert mcd|0|out e61ec7d04a4168b5|err cbf29ce484222325|file 3b264a7f49c5f5c0)pin",
    R"pin(dexdrive-fragmented-chain.gme|convert mem|0|out 1c6a73d069aac4ee|err cbf29ce484222325|file 3de63df3896af97c)pin",
    R"pin(dexdrive-fragmented-chain.gme|convert mlb|0|out cce782d03c30ff2e|err 2e297b20ef9f30fb|file a942bf47e5d54118)pin",
    R"pin(dexdrive-fragmented-chain.gme|convert mc|0|out 8d01c53d184d3353|err cbf29ce484222325|file 3b264a7f49c5f5c0)pin",
    R"pin(dexdrive-fragmented-chain.gme|convert gme|1|out cbf29ce484222325|err 0edf021dee6a8a2c)pin",
    R"pin(dexdrive-fragmented-chain.gme|convert ddf|0|out 41e21294a60bccdf|err cbf29ce484222325|file 3b264a7f49c5f5c0)pin",
    R"pin(dexdrive-short.gme|list|0|out 22ed79b25bac4cbe|err 28d549b8a1375142)pin",
    R"pin(dexdrive-short.gme|list --json|0|out 7d3450fcec2b385e|err 28d549b8a1375142)pin",
    R"pin(dexdrive-short.gme|check|1|out 433d638c7e4c5017|err cbf29ce484222325)pin",
    R"pin(dexdrive-short.gme|check --json|1|out f0d02e3ea41851db|err cbf29ce484222325)pin",
    R"pin(dexdrive-short.gme|convert mcd|0|out e61ec7d04a4168b5|err 28d549b8a1375142|file 01d4c1c745f5b793)pin",
    R"pin(dexdrive-short.gme|convert mem|0|out 1c6a73d069aac4ee|err 28d549b8a1375142|file e844da1ad3b08f67)pin",
    R"pin(dexdrive-short.gme|convert mlb|0|out cce782d03c30ff2e|err 28d549b8a1375142|file 906bc4758a06e1ff)pin",
    R"pin(dexdrive-short.gme|convert mc|0|out 8d01c53d184d3353|err 28d549b8a1375142|file 01d4c1c745f5b793)pin",
    R"pin(dexdrive-short.gme|convert gme|1|out cbf29ce484222325|err 0edf021dee6a8a2c)pin",
    R"pin(dexdrive-short.gme|convert ddf|0|out 41e21294a60bccdf|err 28d549b8a1375142|file 01d4c1c745f5b793)pin",
    R"pin(dexdrive-zero-header.gme|list|0|out 2f636239c1ca6d87|err cbf29ce484222325)pin",
    R"pin(dexdrive-zero-header.gme|list --json|0|out 30c6f86d68a83e0b|err cbf29ce484222325)pin",
    R"pin(dexdrive-zero-header.gme|check|1|out 10c0e86cf4637e86|err cbf29ce484222325)pin",
    R"pin(dexdrive-zero-header.gme|check --json|1|out fb2975acf220e550|err cbf29ce484222325)pin",
    R"pin(dexdrive-zero-header.gme|convert mcd|0|out e61ec7d04a4168b5|err cbf29ce484222325|file 78b62e2aa7efe79f)pin",
    R"pin(dexdrive-zero-header.gme|convert mem|0|out 1c6a73d069aac4ee|err cbf29ce484222325|file 9029342e532c7e23)pin",
    R"pin(dexdrive-zero-header.gme|convert mlb|0|out cce782d03c30ff2e|err cbf29ce484222325|file df6b2e43ddf7cf7b)pin",
    R"pin(dexdrive-zero-header.gme|convert mc|0|out 8d01c53d184d3353|err cbf29ce484222325|file 78b62e2aa7efe79f)pin",
    R"pin(dexdrive-zero-header.gme|convert gme|1|out cbf29ce484222325|err 0edf021dee6a8a2c)pin",
    R"pin(dexdrive-zero-header.gme|convert ddf|0|out 41e21294a60bccdf|err cbf29ce484222325|file 78b62e2aa7efe79f)pin",
    R"pin(full-15-saves-jp.mcr|list|0|out 77c18cc47491d906|err cbf29ce484222325)pin",
    R"pin(full-15-saves-jp.mcr|list --json|0|out cc0993719d332afa|err cbf29ce484222325)pin",
    R"pin(full-15-saves-jp.mcr|check|0|out 8c9d9d0df2e253f8|err cbf29ce484222325)pin",
    R"pin(full-15-saves-jp.mcr|check --json|0|out fbb82b577dee4736|err cbf29ce484222325)pin",
    R"pin(full-15-saves-jp.mcr|convert mcd|1|out cbf29ce484222325|err 0edf021dee6a8a2c)pin",
    R"pin(full-15-saves-jp.mcr|convert mem|0|out 1c6a73d069aac4ee|err cbf29ce484222325|file d209afd028c7e002)pin",
    R"pin(full-15-saves-jp.mcr|convert mlb|0|out cce782d03c30ff2e|err cbf29ce484222325|file b05cb0440877a612)pin",
    R"pin(full-15-saves-jp.mcr|convert mc|0|out 8d01c53d184d3353|err cbf29ce484222325|file ef0d2255fbc08fde)pin",
    R"pin(full-15-saves-jp.mcr|convert gme|0|out 508b677cbbce13d8|err cbf29ce484222325|file 75137526165e33d5)pin",
    R"pin(full-15-saves-jp.mcr|convert ddf|0|out 41e21294a60bccdf|err cbf29ce484222325|file ef0d2255fbc08fde)pin",
    R"pin(jp-titles-reserved-bytes.mcd|list|0|out e6cff16e74cf1c50|err cbf29ce484222325)pin",
    R"pin(jp-titles-reserved-bytes.mcd|list --json|0|out 759a1391f1a357b3|err cbf29ce484222325)pin",
    R"pin(jp-titles-reserved-bytes.mcd|check|0|out 8c9d9d0df2e253f8|err cbf29ce484222325)pin",
    R"pin(jp-titles-reserved-bytes.mcd|check --json|0|out 713c1962c0f910ad|err cbf29ce484222325)pin",
    R"pin(jp-titles-reserved-bytes.mcd|convert mcd|1|out cbf29ce484222325|err 0edf021dee6a8a2c)pin",
    R"pin(jp-titles-reserved-bytes.mcd|convert mem|0|out 1c6a73d069aac4ee|err cbf29ce484222325|file 5c7923f595013513)pin",
    R"pin(jp-titles-reserved-bytes.mcd|convert mlb|0|out cce782d03c30ff2e|err cbf29ce484222325|file 2eb077cca044ae93)pin",
    R"pin(jp-titles-reserved-bytes.mcd|convert mc|0|out 8d01c53d184d3353|err cbf29ce484222325|file ace6497d72e1948f)pin",
    R"pin(jp-titles-reserved-bytes.mcd|convert gme|0|out 508b677cbbce13d8|err cbf29ce484222325|file b55fad3c18da4ef6)pin",
    R"pin(jp-titles-reserved-bytes.mcd|convert ddf|0|out 41e21294a60bccdf|err cbf29ce484222325|file ace6497d72e1948f)pin",
    R"pin(memcardpro-gt2-chains.mcd|list|0|out 6b36d605c49febd1|err cbf29ce484222325)pin",
    R"pin(memcardpro-gt2-chains.mcd|list --json|0|out 69bab217d2d7c389|err cbf29ce484222325)pin",
    R"pin(memcardpro-gt2-chains.mcd|check|0|out 8c9d9d0df2e253f8|err cbf29ce484222325)pin",
    R"pin(memcardpro-gt2-chains.mcd|check --json|0|out 889fed1da5cc28af|err cbf29ce484222325)pin",
    R"pin(memcardpro-gt2-chains.mcd|convert mcd|1|out cbf29ce484222325|err 0edf021dee6a8a2c)pin",
    R"pin(memcardpro-gt2-chains.mcd|convert mem|0|out 1c6a73d069aac4ee|err cbf29ce484222325|file d51514f66a09d049)pin",
    R"pin(memcardpro-gt2-chains.mcd|convert mlb|0|out cce782d03c30ff2e|err cbf29ce484222325|file d9cf225db880e765)pin",
    R"pin(memcardpro-gt2-chains.mcd|convert mc|0|out 8d01c53d184d3353|err cbf29ce484222325|file 67ebe3197558195d)pin",
    R"pin(memcardpro-gt2-chains.mcd|convert gme|0|out 508b677cbbce13d8|err cbf29ce484222325|file 615277f9c493109d)pin",
    R"pin(memcardpro-gt2-chains.mcd|convert ddf|0|out 41e21294a60bccdf|err cbf29ce484222325|file 67ebe3197558195d)pin",
    R"pin(one-deleted.mcr|list|0|out 40b5702e272fa876|err cbf29ce484222325)pin",
    R"pin(one-deleted.mcr|list --json|0|out 825af613f278a908|err cbf29ce484222325)pin",
    R"pin(one-deleted.mcr|check|0|out 8c9d9d0df2e253f8|err cbf29ce484222325)pin",
    R"pin(one-deleted.mcr|check --json|0|out 3df713e4d9d0f9a0|err cbf29ce484222325)pin",
    R"pin(one-deleted.mcr|convert mcd|1|out cbf29ce484222325|err 0edf021dee6a8a2c)pin",
    R"pin(one-deleted.mcr|convert mem|0|out 1c6a73d069aac4ee|err cbf29ce484222325|file 7c8c0620b378e8bd)pin",
    R"pin(one-deleted.mcr|convert mlb|0|out cce782d03c30ff2e|err 7d379a8473c6c4c4|file 09044ef5332e9830)pin",
    R"pin(one-deleted.mcr|convert mc|0|out 8d01c53d184d3353|err cbf29ce484222325|file bcba297c5a99c711)pin",
    R"pin(one-deleted.mcr|convert gme|0|out 508b677cbbce13d8|err cbf29ce484222325|file 3210fd115049c958)pin",
    R"pin(one-deleted.mcr|convert ddf|0|out 41e21294a60bccdf|err cbf29ce484222325|file bcba297c5a99c711)pin",
    R"pin(three-block-ff-free.mcd|list|0|out 06e2df256c3d42b0|err cbf29ce484222325)pin",
    R"pin(three-block-ff-free.mcd|list --json|0|out 586db9ca910d0f46|err cbf29ce484222325)pin",
    R"pin(three-block-ff-free.mcd|check|0|out 8c9d9d0df2e253f8|err cbf29ce484222325)pin",
    R"pin(three-block-ff-free.mcd|check --json|0|out fe8e660094c6a74a|err cbf29ce484222325)pin",
    R"pin(three-block-ff-free.mcd|convert mcd|1|out cbf29ce484222325|err 0edf021dee6a8a2c)pin",
    R"pin(three-block-ff-free.mcd|convert mem|0|out 1c6a73d069aac4ee|err cbf29ce484222325|file 8dbda06da68bf0e2)pin",
    R"pin(three-block-ff-free.mcd|convert mlb|0|out cce782d03c30ff2e|err cbf29ce484222325|file 0826928c6e7f9602)pin",
    R"pin(three-block-ff-free.mcd|convert mc|0|out 8d01c53d184d3353|err cbf29ce484222325|file efecdf5cf1e11b16)pin",
    R"pin(three-block-ff-free.mcd|convert gme|0|out 508b677cbbce13d8|err cbf29ce484222325|file 4892ae9edb102a6f)pin",
    R"pin(three-block-ff-free.mcd|convert ddf|0|out 41e21294a60bccdf|err cbf29ce484222325|file efecdf5cf1e11b16)pin",
    R"pin(two-block-saves.mcr|list|0|out 04e2e67cddd22ab2|err cbf29ce484222325)pin",
    R"pin(two-block-saves.mcr|list --json|0|out f7e285959b6d6b40|err cbf29ce484222325)pin",
    R"pin(two-block-saves.mcr|check|0|out 8c9d9d0df2e253f8|err cbf29ce484222325)pin",
    R"pin(two-block-saves.mcr|check --json|0|out e972725dadad6569|err cbf29ce484222325)pin",
    R"pin(two-block-saves.mcr|convert mcd|1|out cbf29ce484222325|err 0edf021dee6a8a2c)pin",
    R"pin(two-block-saves.mcr|convert mem|0|out 1c6a73d069aac4ee|err cbf29ce484222325|file 7d825eda87e5e9d6)pin",
    R"pin(two-block-saves.mcr|convert mlb|0|out cce782d03c30ff2e|err cbf29ce484222325|file b323f9c62653b708)pin",
    R"pin(two-block-saves.mcr|convert mc|0|out 8d01c53d184d3353|err cbf29ce484222325|file 51c647bc1c15576a)pin",
    R"pin(two-block-saves.mcr|convert gme|0|out 508b677cbbce13d8|err cbf29ce484222325|file bad89cf0694172a9)pin",
    R"pin(two-block-saves.mcr|convert ddf|0|out 41e21294a60bccdf|err cbf29ce484222325|file 51c647bc1c15576a)pin",
};
// clang-format on

TEST(FixturePinCli, EveryFixtureCardListsChecksAndConvertsExactlyAsPinned) {
    // The cards lie outside the test sources, so a checkout may lack them. GTEST_SKIP returns from
    // the test at this point and reports it as skipped. Going on would set an empty list against
    // the full table.
    if (testsupport::FixturesDir().empty()) {
        GTEST_SKIP() << "no fixture cards beside the repository";
    }
    std::vector<std::string> actual;
    // The order of FixtureCardFiles decides the order of the lines, and the table keeps each
    // card's lines together in the order PinLines makes them. A card added to the fixtures brings
    // its own lines, so the table needs them as well.
    for (const auto& file : testsupport::FixtureCardFiles()) {
        const auto lines = PinLines(file);
        actual.insert(actual.end(), lines.begin(), lines.end());
    }
    // The comparison comes once, after every card has run, so it sees the complete list and not
    // one card at a time.
    testsupport::ExpectPinned(actual, kPinned);
}

} // namespace
