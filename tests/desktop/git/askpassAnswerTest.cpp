#include "desktop/git/askpassAnswer.h"

#include <gtest/gtest.h>

using namespace vantor::desktop;

TEST(AskpassAnswer, AnswersOnlyTheServerTheCredentialsWereEnteredFor)
{
    const GitCredentials ann { "https://Git.Example.org/team/repo.git", "ann", "pa'ss word" };
    struct Case {
        std::string_view prompt;
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        { "Username for 'https://git.example.org': ", "ann" },
        { "Password for 'https://ann@git.example.org': ", "pa'ss word" },
        { "Password for 'https://git.example.org': ", "pa'ss word" },       // an empty user name was answered
        { "Username for 'https://GIT.example.org:443': ", "ann" },          // the default port, written out
        { "Username for 'https://git.example.org.evil': ", std::nullopt },  // another host
        { "Username for 'https://evil/git.example.org': ", std::nullopt },  // the host is not a path
        { "Username for 'https://git.example.org:8443': ", std::nullopt },  // another port
        { "Username for 'http://git.example.org': ", std::nullopt },        // another scheme
        { "Password for 'https://bob@git.example.org': ", std::nullopt },   // another account on the server
        { "Password for 'https://ann@evil@git.example.org': ", std::nullopt },
        { "Enter passphrase for key '/home/ann/.ssh/id_ed25519': ", std::nullopt },
        { "ann@git.example.org's password: ", std::nullopt },               // ssh asks in its own words
        { "username for 'https://git.example.org': ", std::nullopt },
        { "Username for 'https://git.example.org'", std::nullopt },         // not git's wording
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prompt);
        EXPECT_EQ(askpassAnswer(c.prompt, ann), c.answer);
    }
}

TEST(AskpassAnswer, CredentialsForAnUnreadableUrlAnswerNothing)
{
    for (std::string_view url : { "git@git.example.org:team/repo.git", "/srv/repo.git", "https://", "" }) {
        SCOPED_TRACE(url);
        GitCredentials credentials { std::string(url), "ann", "secret" };
        EXPECT_EQ(askpassAnswer("Username for 'https://git.example.org': ", credentials), std::nullopt);
    }
}

TEST(ParseUrlOrigin, SplitsSchemeHostAndPort)
{
    struct Case {
        std::string_view url, scheme, host, port, userInfo;
    };
    const Case cases[] = {
        { "https://host/r.git", "https", "host", "443", "" },
        { "HTTP://Host:8080", "http", "host", "8080", "" },
        { "https://u:p#q?r@host:1/x", "https", "host", "1", "u:p#q?r" }, // a typed password hides nothing
        { "https://[::1]:8443/r", "https", "[::1]", "8443", "" },
        { "https://[::1]/r", "https", "[::1]", "443", "" },
        { "ssh://git@host/r", "ssh", "host", "", "git" },
        { "https://host?x=1", "https", "host", "443", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto origin = parseUrlOrigin(c.url);
        ASSERT_TRUE(origin);
        EXPECT_EQ(origin->scheme, c.scheme);
        EXPECT_EQ(origin->host, c.host);
        EXPECT_EQ(origin->port, c.port);
        EXPECT_EQ(origin->userInfo, c.userInfo);
    }
}

TEST(AskpassChannelText, RoundTripsAndRefusesTruncatedText)
{
    GitCredentials credentials { "https://host", "ann", std::string("pa\nss\0", 6) };
    auto text = encodeAskpassCredentials(credentials);
    auto decoded = decodeAskpassCredentials(text);
    EXPECT_FALSE(decoded) << "a NUL inside a field cannot travel";
    credentials.password = "pa\nss";
    decoded = decodeAskpassCredentials(encodeAskpassCredentials(credentials));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->password, "pa\nss");
    text = encodeAskpassCredentials(credentials);
    EXPECT_FALSE(decodeAskpassCredentials(text.substr(0, text.size() - 1)));
}
