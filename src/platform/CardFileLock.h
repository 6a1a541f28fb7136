#pragma once

#include <chrono>
#include <string>
#include <vector>

// An advisory lock on the card files a command reads, changes and writes back, held for the whole
// of it, so that two commands on one card take turns instead of the second writing over the
// first's change. It is an open file description lock, which holds across threads as well as
// processes. Emulators take no lock; the content check before a write stays the guard against
// them.
//
// The files are locked all or none: a command that changes two cards (a move) never holds one
// while it waits for the other, so two commands cannot wait for each other. A writer may replace
// a card file by renaming a new one over it, so once a file is locked its path is looked up
// again, and a path that names another file by then is locked anew.
class CCardFileLock {
public:
    static constexpr std::chrono::milliseconds kDefaultWait{60000};

    // Locks the files the paths name. A path that names no file, or no regular file, is passed
    // over: there is nothing to lock, and the command's own reading or writing reports it. The
    // same file under two names is locked once. A file opened only for reading (no write
    // permission) gets a shared lock. Throws CFileException naming the file when another
    // program still holds a lock on it after `wait`.
    explicit CCardFileLock(const std::vector<std::string>& paths,
                           std::chrono::milliseconds wait = kDefaultWait);
    CCardFileLock(const CCardFileLock&) = delete;
    CCardFileLock& operator=(const CCardFileLock&) = delete;
    ~CCardFileLock(); // releases the locks

    // How many files are held locked.
    std::size_t Count() const { return m_fds.size(); }

private:
    void ReleaseAll();

    std::vector<int> m_fds;
};
