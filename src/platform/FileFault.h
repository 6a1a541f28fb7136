#pragma once

// Fault injection for the tests of the save path. A test arms a countdown so that the k-th file
// operation from then on fails, as if the disk had reported an I/O error; every operation of
// CFile and CSafeFile asks Hit() first. A failing write stores the first half of its bytes
// before it fails, as a disk that fills up part way does. Nothing in the program itself arms it.
namespace filefault {

// Makes the k-th operation from now fail (k >= 1), and the count - 1 operations after it too: a
// disk that stays broken, for what a save does after a first failure. Replaces an earlier
// countdown.
void Arm(int k, int count = 1);

// Stops the countdown; Fired() keeps its value until the next Arm.
void Disarm();

// Whether the armed operation has failed since the last Arm.
bool Fired();

// Called once per file operation: true when this one is to fail.
bool Hit();

} // namespace filefault
