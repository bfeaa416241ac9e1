#pragma once

#include <QString>
#include <QUrl>

// The connection values of the supplier's systems, from the business
// configuration's "edi.cfg": the portal drop (FTP or HTTPS) and the file
// server that holds the address and stock files.
struct SupplierItem
{
    QString ediScheme; // "ftp" or "https"
    QString ediUrl;    // host
    QString ediUser;
    QString ediPass;   // deciphered
};

// Reads cfgFolder + "/edi.cfg". False when the file is missing or its
// password cannot be deciphered; *error then gets the user's message.
bool loadEdiConfig(SupplierItem *supplier, QString *error);

// The port for a scheme: user setting "ediFtpPort_i" (default 21) or
// "ediHttpsPort_i" (default 443); -1 for other schemes.
int ediPort(const QString &scheme);

// scheme://user:password@host:port/path with the configured port.
QUrl ediAddress(const SupplierItem &supplier, const QString &scheme, const QString &path);
