// A control that cannot act is heard as unavailable: a screen reader says it
// is dimmed and passes it by, as it does a desktop's own disabled buttons.
//
// Qt 6.4's accessibility of Qt Quick reports every item as available: neither
// a disabled stock control nor one of our Theme controls that cannot act
// (`acts` false: a CTA greyed out, a chip that cannot be chosen) read as
// anything else, so a listener pressed buttons that did nothing. For the
// stock buttons and the Theme controls, the interface a screen reader reads
// is Qt Quick's own with that one state added, and a change of it is told
// as it happens.
#pragma once

namespace ScreenReaderHearsWhatIsOff {

// From here on (once; later calls do nothing), for every such control whose
// accessible interface is made after this call.
void watch();

} // namespace ScreenReaderHearsWhatIsOff
