#pragma once
// The registry browser of the main window: the browser's toolbar with the address box and its
// history, the key tree read lazily, and the values of the selected key. It only reads the
// registry, and reaches the main window only through TBrowserHost.
//
// Listings process messages while they run, so the user may select, expand, collapse or press
// "Aktualisieren" meanwhile: the value list always ends up with the values of the node selected
// last, and a listing whose nodes a refresh deleted never touches them again.
#include "registry/RegKeyTree.h"
#include "win/Bars.h"
#include "win/Controls.h"
#include "win/FileDialog.h"
#include "win/Process.h"
#include "win/Gdi.h"
#include "win/ListControls.h"
#include "win/Window.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class TProgressView;

// What the browser needs of the main window.
class TBrowserHost {
public:
    virtual ~TBrowserHost() = default;
    // Status panel 1 (the clock's): the progress of a listing.
    virtual void SetProgressText(const std::wstring& text) = 0;
    // The clock that writes into the same panel: stopped while a deeper listing runs.
    virtual void SetClockRunning(bool on) = 0;
    // A 32-bit program on 64-bit Windows: the browser shows the 64-bit registry, and imports and
    // exports go through the 64-bit launcher in the program folder.
    virtual bool IsWow64() const = 0;
    // Folder of the program files (hivekeep64.exe) with a trailing backslash.
    virtual std::wstring ProgramPath() const = 0;
    // An export runs (true) or has ended (false): the main window disabled, the scheduler's timer
    // stopped, the program busy (a Windows shutdown asks first), the tray icon animated; and back.
    virtual void SetExporting(bool on) = 0;
    // The progress window, which shows an export as it shows a backup run; null: none is shown.
    virtual TProgressView* ProgressWindow() = 0;
    // "&Neuer Auftrag": the job wizard, in its key-list mode, for a new job with this key.
    virtual void NewJobWithKey(const std::wstring& key) = 0;
};

// Where tests step into the browser.
struct TBrowserSeams {
    // Called after each child node or value row instead of processing the pending messages.
    std::function<void()> processMessages;
    // Starts the registry editor or the launcher and waits as `wait` says; the result as
    // ShellExecuteAndWait gives it.
    std::function<int(const std::wstring& FileName, const std::wstring& Parameter, WORD Show, const WaitPolicy& wait)> startEditor;
};

// The key tree: a right-click on a node selects it before the tree goes on with the click (and
// opens its pop-up menu), as the system's registry editor does; the menu key and Shift+F10 ask
// the parent for the pop-up menu (WM_CONTEXTMENU from the keyboard).
class TRegTreeView : public TTreeView {
public:
    void OnRightButtonDown(std::function<void(HTREEITEM node)> handler) { rightButtonDown_ = std::move(handler); }

protected:
    std::optional<LRESULT> ControlMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    std::function<void(HTREEITEM)> rightButtonDown_;
    WPARAM menuKey_ = 0; // the key that asked for the menu, until it is released
};

// The address box: white with blue text, framed in orange, its arrow on cream.
class TAddressBox : public TComboBox {
protected:
    std::optional<LRESULT> ControlMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void PaintFrame(HDC dc) const;
};

class TRegistryBrowser : public TWindow {
public:
    enum : UINT {
        kComboAddress = 200,
        kTreeReg = 201,
        kListReg = 202,
        kCoolBarMain = 204,
        kSplitter = 207,
        kSpeedButtonRegRefresh = 300,
        kSpeedButtonRegImport,
        kSpeedButtonRegGoTo,
        kMenuWerteAktualisieren = 330,
        kMenuHinzufuegen,
        kMenuNeuerAuftrag,
        kMenuExportieren,
        kMenuJobFirst = 400, // one entry per job in the submenu of "&Hinzufügen zu..."
    };
    static constexpr int kBarHeight = 42; // the toolbar, in 96-DPI units

    explicit TRegistryBrowser(TBrowserHost& host) : host_(host) {}

    // A child of `parent` with the id `id`, holding "Arbeitsplatz" expanded; the parent places it
    // with SetBounds.
    void Create(HWND parent, UINT id);
    void SetBounds(int x, int y, int width, int height);

    // Event handlers.
    void TreeViewRegExpanded(HTREEITEM Node);
    void TreeViewRegChange(HTREEITEM Node);
    void SpeedButtonRegRefreshClick();
    void Werteaktualisieren1Click();
    void SpeedButtonRegGoToClick();
    bool FlatComboBoxAddressKeyDown(WPARAM key);
    void SpeedButtonRegImportClick();
    void Exportieren1Click();
    // Brings the tree's pop-up menu up to date before it opens; false when it has nothing to show
    // (no key selected, or "Arbeitsplatz").
    bool PopupRegistryPopup();
    void PopupRegistryItemClick(const std::wstring& BackupName);
    void NeuerAuftrag1Click();

    // Opens and selects the keys along the path, each listed in turn (see BrowsePath.h for the
    // syntax); what cannot be found is skipped, any failure ends the navigation where it got to.
    void BrowseKey(const std::wstring& KeyName, bool SetTreeFocus);
    // Whether the full key path exists (in the 64-bit view under WOW64).
    bool RegKeyExists(const std::wstring& KeyStr) const;
    // The strings of a multi-string value, joined for the value list; empty on any failure.
    std::wstring ReadREG_MULTI_SZ(HKEY CurrentKey, const std::wstring& Subkey, const std::wstring& ValueName) const;
    // The access of every accessor that shows or tests keys: reading, in the 64-bit view under WOW64.
    DWORD BrowsingAccess() const;

    // The address box's drop-down list, most recent first.
    std::vector<std::wstring> AddressHistory() const;
    void AddAddressHistory(const std::wstring& path);

    TToolBar CoolBarMain;
    TAddressBox FlatComboBoxAddress;
    TRegTreeView TreeViewReg;
    TSplitter SplitterReg;
    TListView ListViewReg;
    TRegKeyTree Tree{TreeViewReg};
    TFileDialog OpenDialogImport;
    TFileDialog SaveDialogExport;
    // The tree's pop-up menu: "&Hinzufügen zu..." (its submenu: "&Neuer Auftrag", a separator, the
    // jobs), a separator, "&Exportieren...".
    HMENU PopupRegistry() const noexcept { return popupRegistry_.get(); }
    TBrowserSeams Seams; // tests only

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DpiChanged(int oldDpi) override;

private:
    void Layout();
    // The pictures of tree, list, toolbar and menu, at the window's DPI.
    void LoadPictures();
    // The "Typ" column as wide as its widest type name needs.
    void FitTypeColumn();
    void Pump();
    void Progress(std::size_t done, std::size_t total, const wchar_t* what);
    void SetClockStopped(bool stopped);
    void SelectAndList(HTREEITEM node);
    void ExpandNode(HTREEITEM node);
    void ShowValuesMenu(POINT screen);
    void ShowTreeMenu(POINT screen);
    // Where the pop-up menu of a control opens when it is asked for by the keyboard.
    POINT KeyboardMenuPoint(HWND control) const;
    int StartEditor(const std::wstring& parameter, WORD shownDirectly, const WaitPolicy& wait);

    TBrowserHost& host_;
    UniqueImageList images_;    // the tree's and the list's: computer, key, selected key, value
    UniqueImageList barImages_; // the toolbar's: refresh, import, go to
    UniqueGdi<HBITMAP> valuePicture_; // the value's picture on "Werte &aktualisieren"
    UniqueMenu popupRegistry_;
    std::vector<std::wstring> menuJobs_; // the job entries of the submenu, by command id
    unsigned listing_ = 0;     // number of the latest value listing
    int clockStops_ = 0;       // listings running that stopped the clock
    int quiet_ = 0;            // selections made by the browser itself are listed by it
    HTREEITEM unlisted_ = nullptr; // selected by a right-click: listed once its menu has closed
    ULONGLONG lastPump_ = 0;   // when messages were last processed during a listing
    ULONGLONG lastProgress_ = 0;
};
