// The open-file dialog for a disc image. SDL may answer on another thread:
// the path is stored before the state says chosen, and the main thread reads
// it only then.
#pragma once

enum DiscDialogState {
    DISC_DIALOG_CLOSED,
    DISC_DIALOG_PENDING,
    DISC_DIALOG_CHOSEN,
    DISC_DIALOG_CANCELLED,
    DISC_DIALOG_FAILED
};

// Shows the dialog, parented to the window, with the disc image filter.
void disc_dialog_show();
DiscDialogState disc_dialog_state();
// The chosen file, or SDL's error text when the dialog failed.
const char* disc_dialog_path();
// Back to closed, once the answer is taken.
void disc_dialog_forget();
