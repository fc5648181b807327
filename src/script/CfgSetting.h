#pragma once

// A number the server takes from the script table Cfg, and the values it
// can enforce for it. Every numeric setting goes through one reader, so that
// each is taken or refused the same way:
// - missing: the fallback serves, silently (the setting was left out);
// - a number, or a text that reads as one as Lua's tonumber reads it ("12",
//   "0x10"): taken as that number;
// - anything else (a boolean, a list, a text that is no number): refused
//   with a warning that names the setting, its value and the value used;
// - a number outside min..max (NaN and the infinities included): refused
//   with a warning that names the setting, its value and the value used;
// - a fraction where a whole number is meant: named, and its whole part
//   (toward zero) serves, as the configuration was always read: it stays
//   within the range and never grants more than was asked for;
// - the value used is written back into Cfg, as a number, when it differs
//   from what Cfg held, so that whatever reads Cfg later (the scripts'
//   status, the listings, the next read, the saved config.ini) shows what
//   holds, and a setting read again warns only once.
struct CfgSetting {
    const char* key;
    double min;
    double max;
    double fallback;
    // Outside the range the nearest bound serves instead of the fallback.
    bool clampOutside = false;
};

// A whole number. The bounds and the fallback must be whole numbers within
// int.
int ReadCfgInteger(const CfgSetting& setting);

// The number as it is.
double ReadCfgNumber(const CfgSetting& setting);
