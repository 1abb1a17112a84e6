// CFPlugIn stand-in and the COM layer of plug-ins.
//
// A plug-in is a bundle whose Info.plist names its factories:
//   "CFPlugInFactories": { factory UUID text : exported function name }
//   "CFPlugInTypes":     { type UUID text : [ factory UUID text, ... ] }
// CFPlugInCreate registers them; the executable is loaded (dlopen with
// RTLD_LOCAL, through CFBundleLoadExecutable) only when the first instance is
// created. Each live instance of a factory keeps its plug-in alive
// (CFPlugInAddInstanceForFactory / CFPlugInRemoveInstanceForFactory), so the
// plug-in's retain count shows how many instances exist. The executable stays
// loaded for the life of the process: code of the plug-in may still be
// running (function tables of its objects) when the last instance goes.
//
// Differences a caller may notice:
//  - CFPlugInRef is its own type; CFPlugInGetBundle gives its bundle.
//  - A factory id already registered by another live plug-in is ignored in the
//    later one (the first registration stays).
//  - A type entry naming a factory that the same Info.plist does not list in
//    "CFPlugInFactories" is ignored.
#pragma once

#include "cf.h"

extern "C" {

// ---------------------------------------------------------------------------
// COM layer

typedef SInt32 HRESULT;
typedef UInt32 ULONG;
typedef void *LPVOID;
typedef CFUUIDBytes REFIID;

#define SUCCEEDED(Status) ((HRESULT)(Status) >= 0)
#define FAILED(Status) ((HRESULT)(Status) < 0)

#define S_OK ((HRESULT)0x00000000L)
#define E_NOINTERFACE ((HRESULT)0x80000004L)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)

// The first words of every COM object's function table.
#define IUNKNOWN_C_GUTS                                                     \
  void *_reserved;                                                          \
  HRESULT (*QueryInterface)(void *thisPointer, REFIID iid, LPVOID *ppv);    \
  ULONG (*AddRef)(void *thisPointer);                                       \
  ULONG (*Release)(void *thisPointer)

typedef struct IUnknownVTbl {
  IUNKNOWN_C_GUTS;
} IUnknownVTbl;

// 00000000-0000-0000-C000-000000000046
#define IUnknownUUID                                                                  \
  CFUUIDGetConstantUUIDWithBytes(kCFAllocatorSystemDefault, 0x00, 0x00, 0x00, 0x00, \
                                 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00,     \
                                 0x00, 0x00, 0x00, 0x46)

// ---------------------------------------------------------------------------
// Plug-ins

typedef struct __CFPlugIn *CFPlugInRef;
typedef void *(*CFPlugInFactoryFunction)(CFAllocatorRef allocator, CFUUIDRef typeUUID);

extern const CFStringRef kCFPlugInFactoriesKey;  // "CFPlugInFactories"
extern const CFStringRef kCFPlugInTypesKey;      // "CFPlugInTypes"

CFTypeID CFPlugInGetTypeID(void);
// The plug-in of the bundle folder, its factories and types registered from
// the Info.plist. NULL when the folder is no bundle. The same folder gives the
// same plug-in, retained. Caller releases.
CFPlugInRef CFPlugInCreate(CFAllocatorRef allocator, CFURLRef plugInURL);
// Not owned.
CFBundleRef CFPlugInGetBundle(CFPlugInRef plugIn);

// New arrays of factory UUIDs (caller releases; empty when there are none).
CFArrayRef CFPlugInFindFactoriesForPlugInType(CFUUIDRef typeUUID);
CFArrayRef CFPlugInFindFactoriesForPlugInTypeInPlugIn(CFUUIDRef typeUUID, CFPlugInRef plugIn);

// Loads the factory's plug-in when needed and calls the factory with the
// type. NULL when the factory is unknown, the executable does not load, the
// function is not exported, or the factory itself returns NULL.
void *CFPlugInInstanceCreate(CFAllocatorRef allocator, CFUUIDRef factoryUUID, CFUUIDRef typeUUID);

// Registration of factories and types outside an Info.plist. Registering a
// factory id that is already registered fails.
Boolean CFPlugInRegisterFactoryFunction(CFUUIDRef factoryUUID, CFPlugInFactoryFunction func);
Boolean CFPlugInRegisterFactoryFunctionByName(CFUUIDRef factoryUUID, CFPlugInRef plugIn,
                                              CFStringRef functionName);
Boolean CFPlugInUnregisterFactory(CFUUIDRef factoryUUID);
Boolean CFPlugInRegisterPlugInType(CFUUIDRef factoryUUID, CFUUIDRef typeUUID);
Boolean CFPlugInUnregisterPlugInType(CFUUIDRef factoryUUID, CFUUIDRef typeUUID);

// Instances made by a factory: each one counted keeps the factory's plug-in
// retained. Unknown factories are ignored; a removal below zero is ignored.
void CFPlugInAddInstanceForFactory(CFUUIDRef factoryID);
void CFPlugInRemoveInstanceForFactory(CFUUIDRef factoryID);

}  // extern "C"
