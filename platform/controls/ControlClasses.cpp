/*
 * One template call hands the registry the concrete types a stored form may name, visual controls
 * as well as the timer and the menu item; no state is kept here.
 */
#include "platform/controls/ControlClasses.h"

#include "platform/classes/TClassRegistry.h"
#include "platform/controls/TDBEdit.h"
#include "platform/controls/TDBGrid.h"
#include "platform/controls/TForm.h"
#include "platform/controls/TLabel.h"
#include "platform/controls/TMenuItem.h"
#include "platform/controls/TPanel.h"
#include "platform/controls/TSpeedButton.h"
#include "platform/controls/TSplitter.h"
#include "platform/controls/TTimer.h"

void RegisterControlClasses() {
    RegisterClasses<TControl, TForm, TPanel, TLabel, TSplitter, TSpeedButton, TDBGrid, TDBEdit,
                    TTimer, TMenuItem>();
}
