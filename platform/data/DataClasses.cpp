/*
 * Hands the field, dataset, provider and connection classes to the class registry in one call; a
 * class missing from the list is not registered here.
 */
#include "platform/data/DataClasses.h"

#include "platform/classes/TClassRegistry.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataSetProvider.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"
#include "platform/data/TSQLConnection.h"
#include "platform/data/TSQLDataSet.h"

void RegisterDataClasses() {
    RegisterClasses<TField, TStringField, TDataSource, TClientDataSet, TDataSetProvider,
                    TSQLConnection, TSQLDataSet>();
}
