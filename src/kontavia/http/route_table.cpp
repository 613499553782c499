#include "kontavia/http/route_table.h"

#include "kontavia/http/request_target.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace kontavia {
namespace {

constexpr std::string_view ID_SEGMENT = "<id>";
constexpr std::string_view API_PREFIX = "/api/";
// The id is the third segment: "/api/<collection>/<id>".
constexpr std::size_t ID_SEGMENT_INDEX = 2;

// A pattern cut at its "<id>": the text before and after it. Without an id the whole pattern is
// the prefix.
struct PatternParts {
    std::string_view prefix;
    std::string_view suffix;
    bool has_id = false;
};

PatternParts split_pattern(std::string_view pattern) {
    const std::size_t id = pattern.find(ID_SEGMENT);
    if (id == std::string_view::npos) return {pattern, {}, false};
    return {pattern.substr(0, id), pattern.substr(id + ID_SEGMENT.size()), true};
}

bool either_starts_with_the_other(std::string_view a, std::string_view b) {
    return a.starts_with(b) || b.starts_with(a);
}

bool either_ends_with_the_other(std::string_view a, std::string_view b) {
    return a.ends_with(b) || b.ends_with(a);
}

// True when some path has the text around the ids of both patterns.
bool texts_overlap(const PatternParts& first, const PatternParts& second) {
    // The longer prefix followed by the longer suffix is such a path.
    return either_starts_with_the_other(first.prefix, second.prefix) &&
           either_ends_with_the_other(first.suffix, second.suffix);
}

// True when the two routes (of one method) would compete for a path: a path matches both and
// either has the segment count of both, or has the count of neither and the two would treat it
// differently before answering that it is unknown (another access or body limit).
bool overlap(const Route& a, const Route& b) {
    const PatternParts first = split_pattern(a.pattern);
    const PatternParts second = split_pattern(b.pattern);
    if (!first.has_id) return b.matches(a.pattern);
    if (!second.has_id) return a.matches(b.pattern);
    if (!texts_overlap(first, second)) return false;
    if (path_segments(a.pattern).size() == path_segments(b.pattern).size()) return true;
    return a.access != b.access || a.body_limit != b.body_limit;
}

bool known_feature(std::string_view feature) {
    return std::find(std::begin(ADVERTISED_FEATURES), std::end(ADVERTISED_FEATURES), feature) !=
           std::end(ADVERTISED_FEATURES);
}

// The id, where there is one, is one whole segment in the third place, and it is the only one.
bool well_placed_id(std::string_view pattern) {
    const PatternParts parts = split_pattern(pattern);
    if (!parts.has_id) return true;
    if (parts.suffix.find(ID_SEGMENT) != std::string_view::npos) return false;
    if (!parts.suffix.empty() && !parts.suffix.starts_with("/")) return false;
    const auto segments = path_segments(pattern);
    return segments.size() > ID_SEGMENT_INDEX && segments[ID_SEGMENT_INDEX] == ID_SEGMENT &&
           parts.prefix.ends_with("/");
}

void refuse(const Route& route, const std::string& reason) {
    throw std::logic_error("Route " + std::string(route.method) + " " + std::string(route.pattern) +
                           ": " + reason);
}

}  // namespace

bool is_routed_method(std::string_view method) {
    return method == "GET" || method == "DELETE" || method_reads_body(method);
}

bool method_reads_body(std::string_view method) { return method == "POST" || method == "PUT"; }

bool Route::matches(std::string_view path) const {
    const PatternParts parts = split_pattern(pattern);
    if (!parts.has_id) return path == pattern;
    return path.starts_with(parts.prefix) && path.ends_with(parts.suffix);
}

bool Route::has_id() const { return split_pattern(pattern).has_id; }

std::optional<std::string> Route::id_in(std::string_view path) const {
    const auto segments = path_segments(path);
    if (segments.size() != path_segments(pattern).size()) return std::nullopt;
    return segments[ID_SEGMENT_INDEX];
}

std::size_t Route::body_limit_bytes() const {
    switch (body_limit) {
        case BodyLimit::STANDARD:
            return STANDARD_BODY_LIMIT;
        case BodyLimit::LARGE:
            return LARGE_BODY_LIMIT;
        case BodyLimit::NONE:
            break;
    }
    return 0;
}

void RouteTable::add(Route route) {
    if (!is_routed_method(route.method)) refuse(route, "unbekannte Methode");
    if (!route.pattern.starts_with(API_PREFIX) || route.pattern.ends_with("/")) {
        refuse(route, "der Pfad muss unter /api/ liegen und darf nicht auf / enden");
    }
    if (!well_placed_id(route.pattern)) refuse(route, "<id> muss das dritte Segment sein");
    if (method_reads_body(route.method) == (route.body_limit == BodyLimit::NONE)) {
        refuse(route, "die Körpergrenze passt nicht zur Methode");
    }
    if (!route.handler) refuse(route, "kein Handler");
    for (const auto feature : route.features) {
        if (!known_feature(feature)) refuse(route, "unbekanntes Merkmal " + std::string(feature));
    }
    for (const Route& existing : routes_) {
        if (existing.method == route.method && overlap(existing, route)) {
            refuse(route, "überschneidet sich mit " + std::string(existing.pattern));
        }
    }
    routes_.push_back(std::move(route));
}

const Route* RouteTable::match(std::string_view method, std::string_view path) const {
    const Route* wrong_segment_count = nullptr;
    for (const Route& route : routes_) {
        if (route.method != method || !route.matches(path)) continue;
        if (!route.has_id() || route.id_in(path)) return &route;
        if (wrong_segment_count == nullptr) wrong_segment_count = &route;
    }
    return wrong_segment_count;
}

std::vector<std::string_view> RouteTable::features() const {
    std::vector<std::string_view> provided;
    for (const auto feature : ADVERTISED_FEATURES) {
        const bool registered = std::any_of(routes_.begin(), routes_.end(), [&](const Route& r) {
            return std::find(r.features.begin(), r.features.end(), feature) != r.features.end();
        });
        if (registered) provided.push_back(feature);
    }
    return provided;
}

RouteTable build_route_table() {
    RouteTable table;
    register_config_routes(table);
    register_users_routes(table);
    register_bookkeeping_routes(table);
    register_offers_routes(table);
    register_documents_routes(table);
    register_personnel_routes(table);
    register_assets_routes(table);
    register_closing_routes(table);
    register_reports_routes(table);
    register_exchange_routes(table);
    register_bookings_routes(table);
    register_bank_routes(table);
    register_taxes_routes(table);
    register_e_invoice_routes(table);
    register_tax_routes(table);
    register_open_items_routes(table);
    return table;
}

}  // namespace kontavia
