-- Values that vary with a random draw: a sequence of {r, value} points, ordered by r, read
-- linearly between neighbours and held flat beyond the first and the last. A plain number
-- stands for itself.

function getInterpolatedValue(points, r)
    if type(points) == "number" then
        return points
    end
    if type(points) ~= "table" or #points == 0 then
        return 0
    end
    local first = points[1]
    if r <= first[1] then
        return first[2]
    end
    for i = 2, #points do
        local a, b = points[i - 1], points[i]
        if r <= b[1] then
            if b[1] == a[1] then
                return b[2]
            end
            return a[2] + (b[2] - a[2]) * (r - a[1]) / (b[1] - a[1])
        end
    end
    return points[#points][2]
end
