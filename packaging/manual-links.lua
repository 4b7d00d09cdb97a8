-- The manual's pages are one HTML file: a link to another page's heading
-- (catalogues.md#mastering-a-catalogue) becomes a link within it.
function Link(link)
    link.target = link.target:gsub("^[%w-]+%.md#", "#")
    return link
end
