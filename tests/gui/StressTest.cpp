// A long random session on the real window: a thousand user actions chosen by a seeded
// generator (open, switch slots, copy, move, delete, clear, cut, new, convert, close, clicks and
// keys in the lists), every prompt answered at random. After each action every list must stand
// for its card entry by entry, the count field must follow a slot switch, and every card file
// written must read back with the saves the card held when it was written.
//
// Every prompt is the real one of the Qt host (message box, file dialog, card-type dialog, popup
// menu), answered from a timer with an answer the run chose first, and must give back exactly
// what was clicked or typed. The run knows every answer, so it knows which file each write goes
// to and what the card held at that moment.
//
// A failure prints the seed, the action and the log of every action and answer so far. The run
// replays with QUILLBOX_STRESS_SEED (and QUILLBOX_STRESS_ACTIONS) set in the environment;
// QUILLBOX_STRESS_LOG prints the log of a run that passes too.
#include "GuiTestSupport.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "CardSlots.h"
#include "ScriptedHost.h"
#include "TempDir.h"

#include "app/CQuillboxDlg.h"
#include "gui/BitmapImage.h"
#include "gui/ListViewWidget.h"
#include "res/Resource.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::SaveBlocks;

constexpr std::uint32_t kSeed = 20261221;
// A seed whose session writes over the other slot's file early (action 251) and then saves that
// slot's card back.
constexpr std::uint32_t kSeedOverOtherFile = 1;
constexpr int kActions = 1000;

// Whether the sanitizers check every memory access of this build (GCC says so by a macro, clang
// by a feature), and whether its own code is unoptimised.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
#ifdef NDEBUG
constexpr bool kDebugBuild = false;
#else
constexpr bool kDebugBuild = true;
#endif

// How long a session may run before the watchdog ends it as hung. On two cores with the offscreen
// platform an action takes about 14 ms in a Debug build and 35 ms under the sanitizers; eight
// times that leaves room for Xvfb, a loaded machine and a slower one, and a minute more covers
// showing the window and the exit prompts. A default session under the sanitizers still ends
// before CTest's limit for the suite, so a hang reports its seed and log.
std::chrono::milliseconds SessionBudget(int nActions) {
    constexpr std::int64_t kBaseMs = 60000;
    constexpr std::int64_t kPerActionMs = kSanitized ? 300 : kDebugBuild ? 120 : 60;
    return std::chrono::milliseconds(kBaseMs + kPerActionMs * nActions);
}

// What the user may type into a Save File dialog.
struct PathPolicy {
    // Whether a name may be the file of the card in the other slot, which then no longer holds
    // what that card believes it holds.
    bool bOtherSlotsFile = false;
};

// The extensions the program puts on a name without any ".", by format code: the writers'
// (save prompt), Convert's and New's.
const char* const kWriterExtension[] = {".MCD", ".mem", ".MLB", ".MC", ".GME", ".DDF"};
const char* const kConvertExtension[] = {".MCD", ".mem", ".MLB", ".MC", ".GME", ".DDF"};
const char* const kNewExtension[] = {".MCD", ".MEM", ".MLB", ".MC", ".GME", ".DDF"};
const int kTypeButtons[] = {IDC_TYPE_MCD, IDC_TYPE_MEM, IDC_TYPE_MLB,
                            IDC_TYPE_MC,  IDC_TYPE_GME, IDC_TYPE_DDF};
// A format the tables above do not know would be picked all the same.
static_assert(std::size(kWriterExtension) == kFormatCount &&
              std::size(kConvertExtension) == kFormatCount &&
              std::size(kNewExtension) == kFormatCount && std::size(kTypeButtons) == kFormatCount);

const char* Label(CardFormat format) {
    return GetCardFormatInfo(format).label;
}

// Names a fresh file may get: every container's, in both cases where Open knows both, and a few
// that Open reads as Bleem cards.
const char* const kFreshExtensions[] = {"mcd", "MCD", "mem", "MEM", "mlb", "MLB", "mc",
                                        "gme", "GME", "ddf", "mcr", "Mcd", "bin"};

// Cards in the containers that no real card here comes in: a Memory Library file with a save
// of three blocks among single ones, one with more saves than a card image has blocks, and a
// Virtual Game Station and a DataDeck image.
std::vector<std::pair<std::string, testsupport::Bytes>> BuiltCards() {
    using namespace testsupport;
    Bytes library;
    for (int i = 0; i < 6; ++i) {
        const Bytes entry = MlbFile({NumberedSave(i)});
        library.insert(library.end(), entry.begin(), entry.end());
        if (i == 2) {
            const Bytes chain = MlbEntries(MakeChain(NumberedSave(40), {0, 1, 2}));
            library.insert(library.end(), chain.begin(), chain.end());
        }
    }
    std::vector<SaveSpec> many;
    for (int i = 10; i < 30; ++i) {
        many.push_back(NumberedSave(i));
    }
    CardBuilder mem;
    for (int p = 0; p < 5; ++p) {
        mem.Save(p, NumberedSave(50 + p));
    }
    mem.Chain({5, 6}, NumberedSave(55));
    CardBuilder ddf;
    ddf.Save(0, NumberedSave(60)).Save(3, NumberedSave(61)).Chain({7, 9, 8}, NumberedSave(62));
    return {{"library.mlb", library},
            {"big-library.MLB", MlbFile(many)},
            {"built.mem", mem.File(kFormatMEM)},
            {"built.ddf", ddf.File(kFormatDDF)}};
}

// A copy the program may write: the real cards are read-only.
void CopyCard(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to);
    fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
}

bool HasNoDot(const std::string& path) {
    return path.find('.') == std::string::npos;
}

std::string WithExtension(const std::string& path, const char* ext) {
    return HasNoDot(path) ? path + ext : path;
}

std::string ReplaceQuestion(const std::string& target) {
    return target + " already exists.\nDo you want to replace it?";
}

// The saves a file of the format keeps of a card: a Memory Library file only those in use.
std::vector<SaveBlocks> KeptSaves(const CMemCard& card, CardFormat format) {
    const std::vector<SaveBlocks> all = testsupport::LiveSaveBlocks(card);
    std::vector<SaveBlocks> kept;
    for (int i = 0; const CMemRecord* rec = card.LiveRecord(i); ++i) {
        if (format != kFormatMLB || rec->m_frame[cardlayout::kStateOffset] == 0x51) {
            kept.push_back(all[static_cast<std::size_t>(i)]);
        }
    }
    return kept;
}

// Whether an entry's picture, as the list draws it, is the bitmap pixel for pixel.
bool ShowsIcon(const QListWidgetItem& item, const CBitmap& bitmap) {
    const QVariant decoration = item.data(Qt::DecorationRole);
    const QPixmap pixmap = decoration.canConvert<QPixmap>()
                               ? decoration.value<QPixmap>()
                               : decoration.value<QIcon>().pixmap(16, 16);
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32) ==
           BitmapImage::ToQImage(bitmap).convertToFormat(QImage::Format_RGB32);
}

QMessageBox::StandardButton ButtonFor(int nAnswer) {
    switch (nAnswer) {
    case IDCANCEL:
        return QMessageBox::Cancel;
    case IDYES:
        return QMessageBox::Yes;
    case IDNO:
        return QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}

const char* AnswerName(int nAnswer) {
    switch (nAnswer) {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDYES:
        return "Yes";
    case IDNO:
        return "No";
    default:
        return "?";
    }
}

// Calls answer with the first visible modal or popup widget of the class, other than the main
// window, once it is active. Nested prompts need an answerer armed before the one they come from
// is answered.
void WhenShown(const QWidget* mainWindow, const char* className,
               std::function<void(QWidget&)> answer) {
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [=] {
        QWidget* widget = ActiveModal();
        const bool bFound = widget != nullptr && widget != mainWindow &&
                            widget->inherits(className) && widget->isVisible();
        if (!bFound && ++*tries < 5000) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        if (!bFound) {
            ADD_FAILURE() << "no " << className << " showed up";
            if (widget != nullptr && widget != mainWindow) {
                widget->close();
            }
            return;
        }
        widget->activateWindow();
        if (!QTest::qWaitForWindowActive(widget, 1000)) {
            ADD_FAILURE() << className << " never became active";
        }
        answer(*widget);
    });
    poll->start(1);
}

class StressRun;

// The real window and its controls, with every prompt handed to the run: it picks the answer,
// then shows the Qt host's own dialog and answers that.
class StressHost : public QtDialogHost {
public:
    StressHost(CDialog& dlg, StressRun& run) : QtDialogHost(dlg, "gui_tests"), m_run(run) {}

    int AfxMessageBox(const std::string& text, UINT nType) override;
    int MessageBox(const std::string& text, const std::string& caption, UINT nType) override;
    std::optional<std::string> DoFileDialog(const FileDialogRequest& request) override;
    int DoCardTypeDialog(int& nCardFormat) override;
    int TrackPopupMenu(const MenuTemplate& menu, int nPopup, UINT nFlags, CPoint pt) override;

    int RealAfxMessageBox(const std::string& text, UINT nType) {
        return QtDialogHost::AfxMessageBox(text, nType);
    }
    int RealMessageBox(const std::string& text, const std::string& caption, UINT nType) {
        return QtDialogHost::MessageBox(text, caption, nType);
    }
    std::optional<std::string> RealFileDialog(const FileDialogRequest& request) {
        return QtDialogHost::DoFileDialog(request);
    }
    int RealCardTypeDialog(int& nCardFormat) { return QtDialogHost::DoCardTypeDialog(nCardFormat); }
    int RealPopupMenu(const MenuTemplate& menu, int nPopup, UINT nFlags, CPoint pt) {
        return QtDialogHost::TrackPopupMenu(menu, nPopup, nFlags, pt);
    }

private:
    StressRun& m_run;
};

enum class Action {
    Open,
    Close,
    New,
    Convert,
    Copy,
    Move,
    Delete,
    Clear,
    Switch,
    ClickEntry,
    ClickNowhere,
    Key,
    RightClick,
    DoubleClick,
    Exit,
};

struct Weighted {
    Action action;
    int weight;
};

// Open often enough that both slots mostly hold cards; Clear seldom, or they would mostly be
// empty ones.
constexpr Weighted kActionWeights[] = {
    {Action::Open, 8},        {Action::Close, 4},        {Action::New, 3},
    {Action::Convert, 5},     {Action::Copy, 9},         {Action::Move, 5},
    {Action::Delete, 6},      {Action::Clear, 1},        {Action::Switch, 10},
    {Action::ClickEntry, 14}, {Action::ClickNowhere, 2}, {Action::Key, 5},
    {Action::RightClick, 6},  {Action::DoubleClick, 6},
};

// A write the program is about to make, as the answers so far imply it: checked once the next
// prompt comes, or the action ends.
struct PendingWrite {
    std::string target;
    CardFormat format = kFormatMCD;
    std::vector<SaveBlocks> expected;
    bool bOverfull = false; // an image of more than 15 blocks: must be refused
    std::optional<std::vector<std::uint8_t>> before; // the target's bytes, when it existed
    std::string question; // the replace question the program must ask first
    bool bAsked = false;
    // Saves were restored on the card on the way (Convert into a Memory Library file): what it
    // holds is taken when the write is checked.
    const CMemCard* pRecountFrom = nullptr;
};

class StressRun {
public:
    StressRun(std::uint32_t seed, int nActions, PathPolicy policy, const fs::path& fixtures)
        : m_seed(seed), m_nActions(nActions), m_policy(policy), m_gen(seed),
          m_dir(testsupport::MemoryTempBase()) {
        for (const auto& e : fs::directory_iterator(fixtures)) {
            if (e.is_regular_file() && e.path().extension() != ".md") {
                m_fixtures.push_back(e.path());
            }
        }
        std::sort(m_fixtures.begin(), m_fixtures.end());
        // The real cards are all images; Memory Library files and the other containers come
        // built here, so that their own saves get deleted, moved and written back too.
        for (const auto& [name, bytes] : BuiltCards()) {
            m_fixtures.push_back(m_built.Path() / name);
            testsupport::WriteBytes(m_fixtures.back().string(), bytes);
        }
        for (const fs::path& card : m_fixtures) {
            CopyCard(card, m_dir.Path() / card.filename());
        }
        m_bBareNames = HasNoDot(m_dir.Path().string());
    }

    // Runs the session; empty when every check held, else what failed, with the log.
    std::string Run();

    // --- The prompts, from the host.
    int OnAfxMessageBox(const std::string& text, UINT nType);
    int OnMessageBox(const std::string& text, const std::string& caption, UINT nType);
    std::optional<std::string> OnFileDialog(const FileDialogRequest& request);
    int OnCardTypeDialog(int& nCardFormat);
    int OnPopupMenu(const MenuTemplate& menu, int nPopup, UINT nFlags, CPoint pt);

private:
    int Below(int n) { return static_cast<int>(m_gen() % static_cast<std::uint32_t>(n)); }
    bool OneIn(int n) { return Below(n) == 0; }

    void Log(const std::string& line) { m_log << line << '\n'; }
    std::string Shown(const std::string& path) const;
    void Fail(const std::string& what);
    bool Failed() const { return !m_strFailure.empty(); }

    Action PickAction();
    void DoAction(Action action);
    void BeginAction(Action action, const std::string& what);
    void EndAction();
    void CheckLists();
    void CheckFields();

    // The user's answers.
    int PickButton(UINT nType);
    std::optional<std::string> PickOpenPath();
    std::optional<std::string> PickSavePath(const FileDialogRequest& request);
    // A name no file has; with ext null, one without any ".".
    std::string FreshName(const char* ext);
    std::vector<std::string> FolderFiles() const;
    std::string OtherSlotsFile() const;

    // What a Save File dialog's answer makes the program write.
    void ExpectWrite(const std::string& path);
    void CommitPending();

    // Shows the real message box and clicks the answer already chosen.
    int ShowBox(bool bAfx, const std::string& text, const std::string& caption, UINT nType,
                int nAnswer);

    ListViewWidget* List(int nSlot) const {
        return static_cast<ListViewWidget*>(Control(*m_pHost, nSlot == 0 ? IDC_LIST1 : IDC_LIST2));
    }

    std::uint32_t m_seed;
    int m_nActions;
    PathPolicy m_policy;
    std::mt19937 m_gen;
    testsupport::TempDir m_built;
    std::vector<fs::path> m_fixtures;
    testsupport::TempDir m_dir;
    int m_nCopies = 0;
    bool m_bBareNames = true;
    int m_nFresh = 0;

    CQuillboxDlg* m_pDlg = nullptr;
    StressHost* m_pHost = nullptr;

    std::ostringstream m_log;
    std::string m_strFailure;
    int m_nAction = 0;
    Action m_action = Action::Open;
    bool m_bCardTypeAsked = false;
    int m_nCardType = 0;
    bool m_bExpectSameFile = false;
    bool m_bSawSameFile = false;
    std::string m_strMissing; // an Open path that names no file: its error is expected
    std::optional<PendingWrite> m_pending;
    int m_nWrites = 0;
    int m_nPrompts = 0;
};

int StressHost::AfxMessageBox(const std::string& text, UINT nType) {
    return m_run.OnAfxMessageBox(text, nType);
}
int StressHost::MessageBox(const std::string& text, const std::string& caption, UINT nType) {
    return m_run.OnMessageBox(text, caption, nType);
}
std::optional<std::string> StressHost::DoFileDialog(const FileDialogRequest& request) {
    return m_run.OnFileDialog(request);
}
int StressHost::DoCardTypeDialog(int& nCardFormat) {
    return m_run.OnCardTypeDialog(nCardFormat);
}
int StressHost::TrackPopupMenu(const MenuTemplate& menu, int nPopup, UINT nFlags, CPoint pt) {
    return m_run.OnPopupMenu(menu, nPopup, nFlags, pt);
}

std::string StressRun::Shown(const std::string& path) const {
    const std::string dir = m_dir.Path().string() + "/";
    return path.rfind(dir, 0) == 0 ? "<dir>/" + path.substr(dir.size()) : path;
}

void StressRun::Fail(const std::string& what) {
    if (Failed()) {
        return;
    }
    Log("    FAILED: " + what);
    std::ostringstream out;
    out << "seed " << m_seed << ", action " << m_nAction << " of " << m_nActions << ": " << what
        << "\nreplay with QUILLBOX_STRESS_SEED=" << m_seed << "\nthe session:\n"
        << m_log.str();
    m_strFailure = out.str();
}

std::string StressRun::Run() {
    CQuillboxDlg dlg;
    StressHost host(dlg, *this);
    m_pDlg = &dlg;
    m_pHost = &host;
    QTimer::singleShot(0, host.Window(), [&] {
        if (!QTest::qWaitForWindowExposed(host.Window())) {
            Fail("the window was never shown");
        }
        for (int n = 1; n <= m_nActions && !Failed(); ++n) {
            m_nAction = n;
            try {
                DoAction(PickAction());
            } catch (const std::exception& e) {
                Fail(std::string("the test's own step threw: ") + e.what());
            }
        }
        // Esc ends the window; its exit prompts run once its loop is over.
        m_nAction = m_nActions + 1;
        BeginAction(Action::Exit, "press Esc");
        QTest::keyClick(host.Window(), Qt::Key_Escape);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    const std::chrono::milliseconds budget = SessionBudget(m_nActions);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        Fail("the session did not end within " + std::to_string(budget.count() / 1000) +
             " s, the time allowed for " + std::to_string(m_nActions) + " actions in this build");
        host.EndDialog(-1);
    });
    watchdog.start(budget);
    host.DoModal();
    CommitPending();
    Log("done: " + std::to_string(m_nWrites) + " files written and read back, " +
        std::to_string(m_nPrompts) + " prompts answered");
    m_pDlg = nullptr;
    m_pHost = nullptr;
    if (std::getenv("QUILLBOX_STRESS_LOG") != nullptr) {
        std::cout << m_log.str();
    }
    return m_strFailure;
}

Action StressRun::PickAction() {
    // A user facing an empty list mostly opens a card into it.
    const bool bEmpty = List(m_pDlg->m_nCurSlot)->count() == 0;
    auto weight = [bEmpty](const Weighted& w) {
        return bEmpty && w.action == Action::Open ? 5 * w.weight : w.weight;
    };
    int total = 0;
    for (const Weighted& w : kActionWeights) {
        total += weight(w);
    }
    int roll = Below(total);
    for (const Weighted& w : kActionWeights) {
        if (roll < weight(w)) {
            return w.action;
        }
        roll -= weight(w);
    }
    return Action::Switch;
}

void StressRun::BeginAction(Action action, const std::string& what) {
    m_action = action;
    m_bCardTypeAsked = false;
    m_bExpectSameFile = false;
    m_bSawSameFile = false;
    m_strMissing.clear();
    const int nSlot = m_pDlg->m_nCurSlot;
    Log("#" + std::to_string(m_nAction) + " MemCard" + std::to_string(nSlot + 1) + ": " + what);
}

void StressRun::EndAction() {
    CommitPending();
    if (m_bExpectSameFile && !m_bSawSameFile) {
        Fail("Open took the other slot's file without a word");
    }
    // Paints and the notifications they bring, as the window's own loop would deliver them.
    QCoreApplication::processEvents();
    CheckLists();
}

void StressRun::DoAction(Action action) {
    const int nSlot = m_pDlg->m_nCurSlot;
    ListViewWidget* list = List(nSlot);
    const int nCount = list->count();
    auto entry = [&](int i) {
        list->scrollToItem(list->item(i));
        return list->visualItemRect(list->item(i)).center();
    };
    auto click = [&](int nId, const char* name) {
        BeginAction(action, std::string("click ") + name);
        QTest::mouseClick(Control(*m_pHost, nId), Qt::LeftButton);
    };

    switch (action) {
    case Action::Open:
        click(IDC_OPEN, "Open");
        break;
    case Action::Close:
        click(IDC_CLOSE, "Close");
        break;
    case Action::New:
        click(IDC_NEW, "New");
        break;
    case Action::Convert:
        click(IDC_CONVERT, "Convert");
        break;
    case Action::Copy:
        click(IDC_COPY, "Copy");
        break;
    case Action::Move:
        click(IDC_MOVE, "Move");
        break;
    case Action::Delete:
        click(IDC_DELETE, "Delete");
        break;
    case Action::Clear:
        click(IDC_CLEAR, "Clear");
        break;
    case Action::Switch: {
        const int nTo = Below(2);
        BeginAction(action, "click MemCard" + std::to_string(nTo + 1));
        QTest::mouseClick(Control(*m_pHost, nTo == 0 ? IDC_MEMCARD1 : IDC_MEMCARD2),
                          Qt::LeftButton);
        EndAction();
        CheckFields();
        return;
    }
    case Action::ClickEntry:
    case Action::RightClick:
    case Action::DoubleClick: {
        const int i = nCount > 0 ? Below(nCount) : -1;
        const char* verb = action == Action::ClickEntry   ? "click"
                           : action == Action::RightClick ? "right-click"
                                                          : "double-click";
        BeginAction(action, std::string(verb) + (i >= 0 ? " entry " + std::to_string(i)
                                                        : std::string(" the empty list")));
        const QPoint where = i >= 0 ? entry(i) : QPoint(5, 5);
        if (action == Action::ClickEntry) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, where);
        } else if (action == Action::DoubleClick) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, where);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, where);
        } else {
            QTest::mousePress(list->viewport(), Qt::RightButton, {}, where);
            QContextMenuEvent menu(QContextMenuEvent::Mouse, where,
                                   list->viewport()->mapToGlobal(where));
            QApplication::sendEvent(list->viewport(), &menu);
            QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, where);
        }
        break;
    }
    case Action::ClickNowhere: {
        // Below the last entry of the first column, or anywhere in an empty list.
        BeginAction(action, "click below the entries");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(5, list->viewport()->height() - 3));
        break;
    }
    case Action::Key: {
        const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End, Qt::Key_Right};
        const char* names[] = {"Down", "Up", "Home", "End", "Right"};
        const int k = Below(5);
        const bool bCtrl = OneIn(2);
        BeginAction(action,
                    std::string("press ") + (bCtrl ? "Ctrl+" : "") + names[k] + " in the list");
        list->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(list, keys[k], bCtrl ? Qt::ControlModifier : Qt::NoModifier);
        break;
    }
    case Action::Exit:
        break;
    }
    EndAction();
}

void StressRun::CheckLists() {
    for (int nSlot = 0; nSlot < 2 && !Failed(); ++nSlot) {
        const std::string slot = "MemCard" + std::to_string(nSlot + 1);
        const ListViewWidget* list = List(nSlot);
        const CMemCard* card = m_pDlg->m_slots[static_cast<std::size_t>(nSlot)].m_pCard.get();
        if (card == nullptr) {
            if (list->count() != 0) {
                Fail(slot + " holds no card but lists " + std::to_string(list->count()) +
                     " entries");
            }
            continue;
        }
        if (list->count() != card->CountLiveRecords()) {
            Fail(slot + " lists " + std::to_string(list->count()) + " entries for " +
                 std::to_string(card->CountLiveRecords()) + " saves");
            return;
        }
        for (int i = 0; i < list->count(); ++i) {
            const CMemRecord& rec = *card->LiveRecord(i);
            if (list->EntryText(i) != rec.TitleText()) {
                Fail(slot + " entry " + std::to_string(i) + " reads \"" + list->EntryText(i) +
                     "\", its save is \"" + rec.TitleText() + "\"");
                return;
            }
            if (!ShowsIcon(*list->item(i), *rec.m_pIcon1)) {
                Fail(slot + " entry " + std::to_string(i) + " (\"" + rec.m_strTitle +
                     "\") shows another save's icon (image " + std::to_string(list->EntryImage(i)) +
                     ")");
                return;
            }
        }
    }
}

void StressRun::CheckFields() {
    const CMemCard* card = m_pDlg->m_pCurCard;
    const std::string count = m_pHost->GetDlgItemText(IDC_BLOCKCOUNT);
    const std::string name = m_pHost->GetDlgItemText(IDC_FILENAME);
    const std::string wantCount =
        card != nullptr ? std::to_string(List(m_pDlg->m_nCurSlot)->count()) : "";
    const std::string wantName = card != nullptr ? card->m_strFileName : "";
    if (count != wantCount || name != wantName) {
        Fail("after the switch the fields show \"" + Shown(name) + "\", \"" + count +
             "\" instead of \"" + Shown(wantName) + "\", \"" + wantCount + "\"");
    }
}

// --- The user's answers.

int StressRun::PickButton(UINT nType) {
    switch (nType & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return Below(5) < 3 ? IDOK : IDCANCEL;
    case MB_YESNO:
        return Below(5) < 3 ? IDYES : IDNO;
    case MB_YESNOCANCEL: {
        const int n = Below(5);
        return n < 2 ? IDYES : (n < 4 ? IDNO : IDCANCEL);
    }
    default:
        return IDOK;
    }
}

std::vector<std::string> StressRun::FolderFiles() const {
    std::vector<std::string> files;
    for (const std::string& name : testsupport::ListFolder(m_dir.Path())) {
        files.push_back((m_dir.Path() / name).string());
    }
    return files;
}

std::string StressRun::OtherSlotsFile() const {
    const CMemCard* other = m_pDlg->OtherSlot().m_pCard.get();
    return other != nullptr ? other->m_strFileName : std::string();
}

std::string StressRun::FreshName(const char* ext) {
    const std::string stem = (m_dir.Path() / ("n" + std::to_string(++m_nFresh))).string();
    if (ext == nullptr) {
        return stem;
    }
    // Mostly the extension of the format being written, as users name their files, so that
    // Open reads the file back in that format; now and then any other.
    if (!OneIn(3)) {
        std::string own = ext;
        if (OneIn(2)) {
            std::transform(own.begin(), own.end(), own.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        }
        return stem + own;
    }
    return stem + "." + kFreshExtensions[Below(static_cast<int>(std::size(kFreshExtensions)))];
}

std::optional<std::string> StressRun::PickOpenPath() {
    const int roll = Below(100);
    if (roll < 10) {
        return std::nullopt;
    }
    if (roll < 14) {
        m_strMissing = (m_dir.Path() / "missing.mcd").string();
        return m_strMissing;
    }
    const std::string other = OtherSlotsFile();
    if (roll < 22 && !other.empty()) {
        return other;
    }
    if (roll < 60) {
        // A fresh copy of a real card: the copies already in the folder have mostly been
        // emptied, converted or written over by then.
        const fs::path& card =
            m_fixtures[static_cast<std::size_t>(Below(static_cast<int>(m_fixtures.size())))];
        const fs::path copy =
            m_dir.Path() / ("c" + std::to_string(++m_nCopies) + "-" + card.filename().string());
        CopyCard(card, copy);
        return copy.string();
    }
    const std::vector<std::string> files = FolderFiles();
    return files[static_cast<std::size_t>(Below(static_cast<int>(files.size())))];
}

std::optional<std::string> StressRun::PickSavePath(const FileDialogRequest& request) {
    // Which write this dialog is for decides the target a name makes.
    const bool bPrompt = !m_bCardTypeAsked;
    const CMemCard* card = m_pDlg->m_pCurCard;
    const int nFormat = bPrompt && card != nullptr ? CardFormatCode(card->m_nFormat) : m_nCardType;
    const char* ext = bPrompt                       ? kWriterExtension[nFormat]
                      : m_action == Action::Convert ? kConvertExtension[nFormat]
                                                    : kNewExtension[nFormat];
    const std::string own = bPrompt                                          ? request.fileName
                            : m_action == Action::Convert && card != nullptr ? card->m_strFileName
                                                                             : std::string();
    const std::string other = OtherSlotsFile();

    const int roll = Below(100);
    if (roll < 14) {
        return std::nullopt;
    }
    if (m_policy.bOtherSlotsFile && roll < 40 && !other.empty()) {
        return other;
    }
    for (int tries = 0; tries < 5; ++tries) {
        const int kind = Below(100);
        std::string path;
        if (kind < 35 && !own.empty()) {
            path = own;
        } else if (kind < 60) {
            path = FreshName(ext);
        } else if (kind < 68 && m_bBareNames) {
            path = FreshName(nullptr);
        } else {
            const std::vector<std::string> files = FolderFiles();
            path = files[static_cast<std::size_t>(Below(static_cast<int>(files.size())))];
            // The stem alone: the name the program then makes exists already.
            if (kind < 80 && m_bBareNames) {
                path = path.substr(0, path.rfind('.'));
            }
        }
        // A file that another card believes to hold its saves is not overwritten behind its back
        // unless the policy says so.
        if (m_policy.bOtherSlotsFile || other.empty() || WithExtension(path, ext) != other) {
            return path;
        }
    }
    return FreshName(ext);
}

// --- The prompts.

bool Has(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

int StressRun::ShowBox(bool bAfx, const std::string& text, const std::string& caption, UINT nType,
                       int nAnswer) {
    WhenShown(m_pHost->Window(), "QMessageBox", [nAnswer](QWidget& widget) {
        if (QAbstractButton* button =
                static_cast<QMessageBox&>(widget).button(ButtonFor(nAnswer))) {
            button->click();
        } else {
            ADD_FAILURE() << "the box has no " << AnswerName(nAnswer) << " button";
            widget.close();
        }
    });
    ++m_nPrompts;
    const int got = bAfx ? m_pHost->RealAfxMessageBox(text, nType)
                         : m_pHost->RealMessageBox(text, caption, nType);
    if (got != nAnswer) {
        Fail(std::string("the message box clicked ") + AnswerName(nAnswer) + " gave " +
             AnswerName(got));
    }
    return got;
}

int StressRun::OnAfxMessageBox(const std::string& text, UINT nType) {
    if (Failed()) {
        return IDOK;
    }
    if (m_pending && m_action == Action::Convert &&
        (Has(text, " deleted on the console, and a Memory Library file keeps only") ||
         Has(text, "Convert without it?") || Has(text, "Convert without them?") ||
         Has(text, " cannot be restored: "))) {
        // Convert into a Memory Library file of a card holding saves the console deleted:
        // restore them first, leave them out, or do not convert.
        const int nAnswer = (nType & MB_TYPEMASK) == MB_OK ? IDOK : PickButton(nType);
        Log("    box \"" + Shown(text) + "\" -> " + AnswerName(nAnswer));
        if (nAnswer == IDCANCEL) {
            m_pending.reset();
        } else {
            m_pending->pRecountFrom = m_pDlg->m_pCurCard;
        }
        return ShowBox(true, text, "", nType, nAnswer);
    }
    if (m_pending) {
        // The only application box that a write can bring is its error.
        const PendingWrite pending = *m_pending;
        m_pending.reset();
        if (!pending.bOverfull) {
            Fail("writing " + Shown(pending.target) + " failed: " + text);
        } else if (pending.before && testsupport::ReadBytes(pending.target) != *pending.before) {
            Fail("the refused write changed " + Shown(pending.target));
        } else if (!pending.before && fs::exists(pending.target)) {
            Fail("the refused write made " + Shown(pending.target));
        }
        Log("    error box, as due: " + text);
    } else {
        CommitPending();
        const bool bTransfer =
            m_action == Action::Copy || m_action == Action::Move || m_action == Action::DoubleClick;
        const std::string noFile = m_pDlg->OtherSlot().GetNoFileMessage();
        const bool bDue =
            (text == "另一卡文件相同!" && m_bExpectSameFile) ||
            (bTransfer && text == noFile && !m_pDlg->OtherSlot().m_pCard) ||
            (bTransfer && (text == "另一个记忆卡已满" || text == "另一记忆卡已存在同样记录!")) ||
            (!m_strMissing.empty() && text.find(m_strMissing) != std::string::npos) ||
            // Open tells once what the loader noticed and what a save would change.
            (m_action == Action::Open &&
             (Has(text, " has problems that saving the card would change:") ||
              Has(text, "; the missing part reads as zeros.") ||
              Has(text, " its name says; it is read and written as a "))) ||
            // A console-deleted save that cannot come back before it goes onto a library.
            ((bTransfer || m_action == Action::Convert) && Has(text, " cannot be restored: "));
        // Copy or Move of a save the console deleted onto a Memory Library card offers to
        // restore it first.
        const bool bRestoreQuestion =
            bTransfer && Has(text, "was deleted on the console, and a Memory Library file keeps");
        if (bRestoreQuestion) {
            const int nAnswer = PickButton(nType);
            Log("    box \"" + Shown(text) + "\" -> " + AnswerName(nAnswer));
            return ShowBox(true, text, "", nType, nAnswer);
        }
        if (!bDue) {
            Fail("unexpected message: " + text);
            return IDOK;
        }
        m_bSawSameFile = m_bSawSameFile || text == "另一卡文件相同!";
        Log("    box \"" + Shown(text) + "\"");
    }
    return ShowBox(true, text, "", nType, IDOK);
}

int StressRun::OnMessageBox(const std::string& text, const std::string& caption, UINT nType) {
    if (Failed()) {
        return (nType & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
    }
    const int nAnswer = PickButton(nType);
    // The card's own file was written by the other slot since it was read: Yes writes it all
    // the same, No asks for another name (a new dialog), Cancel keeps the card.
    if (m_pending && caption == "Save File" &&
        Has(text, " has been changed by another program since this card was read")) {
        Log(std::string("    changed by another program -> ") + AnswerName(nAnswer));
        if (nAnswer != IDYES) {
            m_pending.reset();
        }
        return ShowBox(false, text, caption, nType, nAnswer);
    }
    if (m_pending && text == m_pending->question) {
        m_pending->bAsked = true;
        Log(std::string("    asked to replace it -> ") + AnswerName(nAnswer));
        if (nAnswer == IDNO) {
            const PendingWrite pending = *m_pending;
            m_pending.reset();
            ShowBox(false, text, caption, nType, nAnswer);
            if (testsupport::ReadBytes(pending.target) != pending.before) {
                Fail("answering No still changed " + Shown(pending.target));
            }
            return nAnswer;
        }
    } else {
        CommitPending();
        const bool bPromptAction = m_action == Action::Open || m_action == Action::Close ||
                                   m_action == Action::New || m_action == Action::Exit;
        const bool bTransfer =
            m_action == Action::Copy || m_action == Action::Move || m_action == Action::DoubleClick;
        const bool bDue =
            (bPromptAction && caption == "Save File" && nType == MB_OKCANCEL &&
             text == m_pDlg->CurSlot().GetSavePrompt()) ||
            // The card's own file was written by the other slot since it was read.
            (bPromptAction && caption == "Save File" &&
             Has(text, " has been changed by another program since this card was read")) ||
            // Saves the console deleted, on their way to a Memory Library file.
            ((bTransfer || m_action == Action::Convert) &&
             (Has(text, "was deleted on the console, and a Memory Library file keeps only") ||
              Has(text, "were deleted on the console, and a Memory Library file keeps only") ||
              Has(text, "Convert without it?") || Has(text, "Convert without them?"))) ||
            (m_action == Action::Convert && caption == "Message" &&
             (text == "类型相同!不必转换" || text == "本卡为记忆库格式,建议用拷贝方法."));
        if (!bDue) {
            Fail("unexpected question \"" + text + "\" (" + caption + ")");
            return IDCANCEL;
        }
        Log("    box \"" + text + "\" -> " + AnswerName(nAnswer));
    }
    return ShowBox(false, text, caption, nType, nAnswer);
}

std::optional<std::string> StressRun::OnFileDialog(const FileDialogRequest& request) {
    if (Failed()) {
        return std::nullopt;
    }
    CommitPending();
    const std::optional<std::string> typed =
        request.bOpenFileDialog ? PickOpenPath() : PickSavePath(request);
    // The save dialog asks by itself before it names an existing file; the user may say no
    // there and then cancel it.
    const bool bAsks = !request.bOpenFileDialog && typed && fs::exists(*typed);
    const bool bDecline = bAsks && OneIn(5);
    const std::optional<std::string> path = bDecline ? std::nullopt : typed;
    Log(std::string(request.bOpenFileDialog ? "    open dialog" : "    save dialog") + " (\"" +
        Shown(request.fileName) + "\") -> " +
        (typed ? "\"" + Shown(*typed) + "\"" : std::string("Cancel")) +
        (bAsks ? (bDecline ? ", replace? No, Cancel" : ", replace? Yes") : ""));

    const QWidget* main = m_pHost->Window();
    WhenShown(main, "QFileDialog", [typed, bAsks, bDecline, main](QWidget& widget) {
        auto& dialog = static_cast<QFileDialog&>(widget);
        if (!typed) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
            return;
        }
        TypeSaveName(dialog, QString::fromStdString(*typed), bAsks, !bDecline,
                     [main](const char* className, std::function<void(QWidget&)> answer) {
                         WhenShown(main, className, std::move(answer));
                     });
        if (bDecline && dialog.isVisible()) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        }
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the file dialog did not take " << *typed;
            dialog.reject();
        }
    });
    ++m_nPrompts;
    const std::optional<std::string> got = m_pHost->RealFileDialog(request);
    if (got != path) {
        Fail("the file dialog answered " + (path ? *path : std::string("Cancel")) + " gave " +
             (got ? *got : std::string("Cancel")));
    }

    if (request.bOpenFileDialog) {
        m_bExpectSameFile = path && *path == OtherSlotsFile();
    } else if (path) {
        ExpectWrite(*path);
    }
    return path;
}

int StressRun::OnCardTypeDialog(int& nCardFormat) {
    if (Failed()) {
        return IDCANCEL;
    }
    CommitPending();
    m_bCardTypeAsked = true;
    const int nPick = Below(kFormatCount);
    const bool bOk = !OneIn(4);
    Log(std::string("    card type ") + Label(CardFormatFromCode(nPick)) +
        (bOk ? ", OK" : ", then Esc"));
    const int nWant = bOk ? nPick : nCardFormat;
    WhenShown(m_pHost->Window(), "DialogWindow", [nPick, bOk](QWidget& widget) {
        auto& types = static_cast<DialogWindow&>(widget);
        QTest::mouseClick(types.ControlWidget(kTypeButtons[nPick]), Qt::LeftButton);
        if (bOk) {
            QTest::mouseClick(types.ControlWidget(IDOK), Qt::LeftButton);
        } else {
            QTest::keyClick(&types, Qt::Key_Escape);
        }
    });
    ++m_nPrompts;
    const int nResult = m_pHost->RealCardTypeDialog(nCardFormat);
    if (nResult != (bOk ? IDOK : IDCANCEL) || nCardFormat != nWant) {
        Fail("the card-type dialog gave " + std::to_string(nCardFormat) + " for " +
             std::to_string(nWant));
    }
    m_nCardType = nCardFormat;
    return nResult;
}

int StressRun::OnPopupMenu(const MenuTemplate& menu, int nPopup, UINT nFlags, CPoint pt) {
    if (Failed()) {
        return 0;
    }
    CommitPending();
    const int choices[] = {0, ID_POPUP_CUT, ID_POPUP_CUT, ID_POPUP_COPY, ID_POPUP_INFO};
    const int nCommand = choices[Below(5)];
    Log("    popup menu -> " +
        (nCommand == 0 ? std::string("dismissed") : "command " + std::to_string(nCommand)));
    WhenShown(m_pHost->Window(), "QMenu", [nCommand](QWidget& widget) {
        auto& popup = static_cast<QMenu&>(widget);
        for (QAction* action : popup.actions()) {
            if (nCommand != 0 && action->data().toInt() == nCommand) {
                popup.setActiveAction(action);
                QTest::keyClick(&popup, Qt::Key_Return);
                return;
            }
        }
        QTest::keyClick(&popup, Qt::Key_Escape);
    });
    ++m_nPrompts;
    const int got = m_pHost->RealPopupMenu(menu, nPopup, nFlags, pt);
    if (got != nCommand) {
        Fail("the popup menu gave command " + std::to_string(got) + " for " +
             std::to_string(nCommand));
    }
    return got;
}

// --- The writes.

void StressRun::ExpectWrite(const std::string& path) {
    const CMemCard* card = m_pDlg->m_pCurCard;
    PendingWrite w;
    if (!m_bCardTypeAsked) {
        // The save prompt: the card in its own format; the writer extends a bare name and the
        // window asks before that lands on an existing file.
        if (card == nullptr) {
            Fail("a Save File dialog with no card in the slot");
            return;
        }
        w.format = card->m_nFormat;
        w.target = WithExtension(path, kWriterExtension[CardFormatCode(w.format)]);
        w.expected = KeptSaves(*card, w.format);
        w.bOverfull = GetCardFormatInfo(w.format).isImage && card->CountLiveBlocks() > 15;
    } else if (m_action == Action::Convert) {
        w.format = CardFormatFromCode(m_nCardType);
        w.target = WithExtension(path, kConvertExtension[m_nCardType]);
        w.expected = KeptSaves(*card, w.format);
        w.bOverfull = GetCardFormatInfo(w.format).isImage && card->CountLiveBlocks() > 15;
    } else {
        // New writes only once the old card is gone; a kept one (its Save File dialog
        // cancelled) stops it.
        if (m_pDlg->CurSlot().m_pCard != nullptr) {
            return;
        }
        w.format = CardFormatFromCode(m_nCardType);
        w.target = WithExtension(path, kNewExtension[m_nCardType]);
    }
    if (fs::exists(w.target)) {
        w.before = testsupport::ReadBytes(w.target);
        if (w.target != path) {
            w.question = ReplaceQuestion(w.target);
        }
    }
    m_pending = std::move(w);
}

void StressRun::CommitPending() {
    if (!m_pending || Failed()) {
        m_pending.reset();
        return;
    }
    const PendingWrite w = *m_pending;
    m_pending.reset();
    if (!w.question.empty() && !w.bAsked) {
        Fail("the program wrote " + Shown(w.target) + " over an existing file without asking");
        return;
    }
    if (w.bOverfull) {
        Fail("a card of more than 15 blocks went into the image " + Shown(w.target));
        return;
    }
    std::vector<SaveBlocks> expected = w.expected;
    if (w.pRecountFrom != nullptr) {
        expected = KeptSaves(*w.pRecountFrom, w.format);
    }
    try {
        const auto back = testsupport::LoadCard(w.target, w.format);
        const std::vector<SaveBlocks> got = testsupport::LiveSaveBlocks(*back);
        if (got != expected) {
            Fail(Shown(w.target) + " read back as " + Label(w.format) + " holds " +
                 std::to_string(got.size()) + " saves, not the " + std::to_string(expected.size()) +
                 " the card held" +
                 (got.size() == expected.size() ? " (the same number, other contents)" : ""));
            return;
        }
        ++m_nWrites;
        Log("    wrote " + Shown(w.target) + " as " + Label(w.format) + ": " +
            std::to_string(got.size()) + " saves, read back");
    } catch (const std::exception& e) {
        Fail("reading back " + Shown(w.target) + " threw: " + e.what());
    }
}

std::uint32_t FromEnvironment(const char* name, std::uint32_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0'
               ? static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10))
               : fallback;
}

std::string RunStress(PathPolicy policy, std::uint32_t defaultSeed) {
    const std::uint32_t seed = FromEnvironment("QUILLBOX_STRESS_SEED", defaultSeed);
    const int nActions = static_cast<int>(FromEnvironment("QUILLBOX_STRESS_ACTIONS", kActions));
    StressRun run(seed, nActions, policy, testsupport::FixturesDir());
    return run.Run();
}

TEST(StressOnQt, AThousandRandomActionsKeepListsTrueToCardsAndFilesTrueToWhatWasSaved) {
    if (testsupport::FixturesDir().empty()) {
        GTEST_SKIP() << "no fixture cards beside the repository";
    }
    const std::string failure = RunStress(PathPolicy{}, kSeed);
    if (!failure.empty()) {
        ADD_FAILURE() << failure;
    }
}

// The same session, where a Save File dialog may also be given the file of the card in the other
// slot.
TEST(StressOnQt, WritesOverTheOtherSlotsFileLeaveBothCardsTrueToTheirFiles) {
    if (testsupport::FixturesDir().empty()) {
        GTEST_SKIP() << "no fixture cards beside the repository";
    }
    const std::string failure = RunStress(PathPolicy{.bOtherSlotsFile = true}, kSeedOverOtherFile);
    if (!failure.empty()) {
        ADD_FAILURE() << failure;
    }
}

// A card whose file was replaced behind its back (here by New in the other slot, which may name
// any file) is later saved to that file: the user is asked, and writing it all the same puts
// every save back, not only those that changed or moved.
TEST(StressFindings, ACardSavedBackToItsFileAfterNewReplacedItKeepsItsSaves) {
    using namespace testsupport;
    TempDir dir;
    const std::string path = dir.File("shared.mcd");
    WriteBytes(path, NewCardFile(kFormatMCD, {NumberedSave(1), NumberedSave(2)}));
    ScriptedHost host;
    CQuillboxDlg dlg;
    host.Start(dlg);
    const CMemCard& card = OpenInCurrentSlot(dlg, path, kFormatMCD);
    const std::vector<SaveBlocks> saves = LiveSaveBlocks(card);

    dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_MEMCARD2);
    host.ExpectCardTypeDialog().Choose(CardFormatCode(kFormatMCD));
    host.ExpectSaveDialog().AnswerPath(path);
    dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_NEW);
    ASSERT_EQ(LoadCard(path, kFormatMCD)->CountLiveRecords(), 0) << "New made an empty card";

    // Delete with no save focused: the card is the same, only marked changed.
    dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_MEMCARD1);
    dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_DELETE);
    host.ExpectMessageBox("Do you want to save 1st Card?", "Save File", MB_OKCANCEL).Answer(IDOK);
    host.ExpectSaveDialog().AnswerPath(path);
    host.ExpectMessageBox(testing::HasSubstr("has been changed by another program"), "Save File",
                          MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2)
        .Answer(IDYES);
    dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_CLOSE);
    host.VerifyScriptDone();

    EXPECT_EQ(LiveSaveBlocks(*LoadCard(path, kFormatMCD)), saves);
}

} // namespace
