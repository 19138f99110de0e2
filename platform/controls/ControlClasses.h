#pragma once
// Makes the control classes known to the stored form description by class name.
// Call once before reading a form (the application and tests do).

void RegisterControlClasses();
