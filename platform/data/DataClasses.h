#pragma once
// Makes the data components known to the stored form description by class name:
// TStringField, TField, TDataSource, TClientDataSet, TDataSetProvider, TSQLConnection
// and TSQLDataSet. Call once at start-up (repeating it does no harm).

void RegisterDataClasses();
