unit Dates;

interface

procedure RunDates;

implementation

procedure RunDates;
begin
  WriteLn('Dates');
end;

end.
