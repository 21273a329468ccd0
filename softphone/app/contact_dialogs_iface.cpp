/*
 * Defines the three report events and hands out one process-wide set of makers, created at the
 * first call.
 */
#include "softphone/app/contact_dialogs_iface.h"

namespace orvi::softphone {

wxDEFINE_EVENT(EVT_CONTACT_ADDED, wxCommandEvent);
wxDEFINE_EVENT(EVT_CONTACT_CARD, wxCommandEvent);
wxDEFINE_EVENT(EVT_CONTACT_UPDATED, wxCommandEvent);

ContactDialogMakers& ContactDialogs() {
    static ContactDialogMakers makers;
    return makers;
}

}  // namespace orvi::softphone
