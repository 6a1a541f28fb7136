#pragma once

#include <functional>

// Fault injection for the tests of the save path. A test arms a countdown so that the k-th file
// operation from then on fails, as if the disk had reported an I/O error; every operation of
// CFile and CSafeFile asks Hit() first. A failing write stores the first half of its bytes
// before it fails, as a disk that fills up part way does. Nothing in the program itself arms it.
namespace filefault {

// Makes the k-th operation from now fail (k >= 1), and the count - 1 operations after it too: a
// disk that stays broken, for what a save does after a first failure. Replaces an earlier
// countdown.
void Arm(int k, int count = 1);

// Runs action at the k-th operation from now (k >= 1), which then goes on as usual: another
// program doing something to a file at that moment, for tests of what a command does when a file
// changes under it. The action runs once, disarmed, so the file operations it makes itself count
// for nothing. Replaces an earlier countdown.
void ArmAction(int k, std::function<void()> action);

// Ends the program at the k-th operation from now (k >= 1), as a power cut or kill -9 would:
// that operation never happens, but a write stores the first half of its bytes first, as a write
// the power went out under does. Nothing after it runs, no clean-up and no put-back: cut must not
// return (a test runs the save in a child process and has cut kill it). Replaces an earlier
// countdown.
void ArmCut(int k, std::function<void()> cut);

// Stops the countdown; Fired() keeps its value until the next Arm.
void Disarm();

// Whether the armed operation has failed, or the armed action run, since the last Arm.
bool Fired();

// As if the file system could not make files without a name (O_TMPFILE): for tests of the way
// a save takes there. Stays until turned off.
void SetNoUnnamedFiles(bool bNone);
bool NoUnnamedFiles();

// What the operation that asks is to do.
enum class Outcome { Proceed, Fail, Cut };

// Called once per file operation.
Outcome Next();

// Called once per file operation that stores nothing before it could fail: true when this one is
// to fail. At an armed cut it does not return.
bool Hit();

// Ends the program at an armed cut, after a write stored what it stores at one.
[[noreturn]] void Cut();

} // namespace filefault
