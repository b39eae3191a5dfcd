#pragma once
// A colleague's browser as the web tests play it: signed in, the session cookie with each request.
#include <QString>
#include <QUrl>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace zks::test {

struct Browser
{
    explicit Browser(int port) : client("127.0.0.1", port) { client.set_read_timeout(60, 0); }
    bool signIn(const std::string& user = "alice", const std::string& password = "alice's password")
    {
        // A crowd signing in at once is partly asked to wait (429): as a person would, try again after the wait.
        auto r = client.Post("/login", httplib::Params{{"user", user}, {"password", password}});
        for (int again = 0; again < 20 && r && r->status == 429; ++again) {
            std::this_thread::sleep_for(
                std::chrono::seconds(std::max(1, std::stoi(r->get_header_value("Retry-After", 0)))));
            r = client.Post("/login", httplib::Params{{"user", user}, {"password", password}});
        }
        if (!r || r->status != 303)
            return false;
        const std::string cookie = r->get_header_value("Set-Cookie");
        session = cookie.substr(0, cookie.find(';'));
        return !session.empty();
    }
    /// A path and query of texts, each part encoded as a browser encodes a typed address.
    httplib::Result get(const QString& target, const char* language = "zh-CN")
    {
        return getEncoded(QUrl(target).toString(QUrl::FullyEncoded), language);
    }
    httplib::Result getEncoded(const QString& target, const char* language = "zh-CN")
    {
        return client.Get(target.toStdString(), httplib::Headers{{"Cookie", session}, {"Accept-Language", language}});
    }
    httplib::Client client;
    std::string session;
};

} // namespace zks::test
