#pragma once
// The settings dialog.
#include "win/FixedForm.h"

// What the settings dialog needs of the main window; it never includes the main window itself.
class TConfigHost {
public:
    virtual ~TConfigHost() = default;
};

class TFormConfig : public TFixedForm {
public:
    // Created once at program start, owned by the main window; hidden until needed.
    void Create(HWND owner);
};
