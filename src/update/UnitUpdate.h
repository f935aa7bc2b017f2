#pragma once
// The update window: checks for a newer version and downloads it.
#include "win/FixedForm.h"

// What the update window needs of the main window; it never includes the main window itself.
class TUpdateHost {
public:
    virtual ~TUpdateHost() = default;
};

class TFormUpdate : public TFixedForm {
public:
    // Created once at program start, owned by the main window; hidden until needed.
    void Create(HWND owner);
};
