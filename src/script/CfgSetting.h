#pragma once

// A number the server takes from the script table Cfg, and the values it
// can enforce for it. Every numeric setting goes through one reader, so that
// each is refused the same way:
// - missing, or not a number: the fallback serves, silently (the setting was
//   left out, or it is no number at all and the configuration warned);
// - a number outside min..max (NaN and the infinities included): refused
//   with a warning that names the setting, its value and the value used;
// - the value used is written back into Cfg when it differs from what Cfg
//   held, so that whatever reads Cfg later (the scripts' status, the
//   listings, the next read, the saved config.ini) shows what holds, and a
//   setting read again warns only once.
struct CfgSetting {
    const char* key;
    double min;
    double max;
    double fallback;
    // Outside the range the nearest bound serves instead of the fallback.
    bool clampOutside = false;
};

// The number truncated toward zero, as the configuration was always read.
// The bounds and the fallback must be whole numbers within int.
int ReadCfgInteger(const CfgSetting& setting);

// The number as it is.
double ReadCfgNumber(const CfgSetting& setting);
