#pragma once

#include <QNetworkReply>
#include <QString>

namespace Http {
// What went wrong with a request that got no usable reply, in Czech for the
// user ("Server neodpověděl včas", a refused certificate, ...). send() puts
// it in front of the technical error text of every reply without a status.
QString failureText(QNetworkReply::NetworkError error, bool cutForSize = false);
// The same for a reply whose status is a failure: what it means for the user,
// in Czech, ending with the status ("Služba je dočasně nedostupná (HTTP 503)").
QString statusText(int status);
} // namespace Http
