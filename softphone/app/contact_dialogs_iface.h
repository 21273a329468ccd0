#pragma once
// What the contacts page and the windows it opens know of each other: the add and edit
// dialogs of the address book and the contact card.
//
// The page opens a window through ContactDialogs() (the program fills the makers before
// the main window is made; a maker left empty opens nothing), places it beside the
// softphone (the placement rule of softphone/contacts/contact_rules.h) and owns it until it reports, another one is opened
// or the page goes: at most one of the three is open at a time. A window reports by
// posting one of the three events below to the page (wxQueueEvent on Page()->Window()),
// so the page destroys it only after the window's own handler has returned. The
// event's GetInt() is the report's value:
//   EVT_CONTACT_ADDED    add dialog: 1 after a successful save, 0 when it was closed;
//   EVT_CONTACT_CARD     card: 1 after the contact was deleted, 0 when it was closed,
//                        after each of its call buttons and when its menu asks for
//                        editing (IsEditRequested then answers true);
//   EVT_CONTACT_UPDATED  edit dialog: 1 after a successful save, 0 when it was closed.

#include <wx/event.h>
#include <wx/toplevel.h>

#include <array>
#include <functional>
#include <string>

namespace orvi::softphone {

wxDECLARE_EVENT(EVT_CONTACT_ADDED, wxCommandEvent);
wxDECLARE_EVENT(EVT_CONTACT_CARD, wxCommandEvent);
wxDECLARE_EVENT(EVT_CONTACT_UPDATED, wxCommandEvent);

// A contact as the page holds it: the record's eleven fields and, twelfth, the local
// path of its downloaded picture ("" when there is none).
struct ContactValues {
    std::string contactSeq;
    std::string profileImage;  // the picture's web location
    std::string name;
    std::string tag;
    std::array<std::string, 5> numbers;  // as stored: type letter and number
    std::string email;
    std::string memo;
    std::string imagePath;  // local picture file
};

// What the page offers the windows it opens.
class ContactPage {
public:
    virtual ~ContactPage() = default;
    // The page's window: the parent of the opened windows and the target of their reports.
    virtual wxWindow* Window() = 0;
    // The name and department handed to the main window with the next call.
    virtual void SetCallName(const std::string& name) = 0;
    virtual void SetCallDept(const std::string& dept) = 0;
    // Dials the number (its leading type letters taken off) through the main window,
    // which comes back to the contacts page after the call; "" does nothing.
    virtual void CallNumber(const std::string& number, bool prefix) = 0;
};

// One opened window as the page sees it.
class ContactWindow {
public:
    virtual ~ContactWindow() = default;
    // The top-level window (placed, shown and, when the page is done with it, destroyed
    // with Destroy()).
    virtual wxTopLevelWindow* Frame() = 0;
    // The card: its menu asked for editing, and the twelve values to edit.
    virtual bool IsEditRequested() const { return false; }
    virtual ContactValues GetContact() const { return {}; }
};

struct ContactDialogMakers {
    // The add dialog (CAddressAdd).
    std::function<ContactWindow*(ContactPage& page)> add;
    // The edit dialog (CAddressEdit) over the contact's values.
    std::function<ContactWindow*(ContactPage& page, const ContactValues& contact)> edit;
    // The card (CDetailAddrDlg); searchType 0 own contacts, 1 organisation, also the
    // prefix flag its call buttons pass to CallNumber.
    std::function<ContactWindow*(ContactPage& page, int searchType, const ContactValues& contact)> card;
};
// The process's makers (empty until the program fills them).
ContactDialogMakers& ContactDialogs();

}  // namespace orvi::softphone
