#pragma once
// The program's windows made as the program start makes them, the
// conversion window and the Run button's hand-over included, for the test
// programs that link the whole program and drive it with the preview's
// helpers.
#include "app/ProgramStart.h"
#include "app/convert/ConversionWindow.h"
#include "tests/preview/PreviewTestSupport.h"

namespace previewtest {

inline void EnsureProgramForms()
{
    if (!Form1) {
        framory::CreateForms();
        Form1->ProgramFolder = QStringLiteral(FRAMORY_BIN_DIR "/");
    }
    EnsureForms(); // the index clip
}

inline void DeleteProgramForms() { DeleteForms(RUN_FORM); }

} // namespace previewtest
