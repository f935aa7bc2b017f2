#pragma once
// The key picker: chooses single keys from a registry tree for a job.
#include "win/FixedForm.h"

class TFormKeys : public TFixedForm {
public:
    // Created once at program start, owned by the main window; hidden until needed.
    void Create(HWND owner);
};
