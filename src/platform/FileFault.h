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

// Stops the countdown; Fired() keeps its value until the next Arm.
void Disarm();

// Whether the armed operation has failed, or the armed action run, since the last Arm.
bool Fired();

// Called once per file operation: true when this one is to fail.
bool Hit();

} // namespace filefault
