// The item services that are not built yet live here as documented stand-ins
// (see ItemsInternal.h and ItemsServices.h); every one is built now.
