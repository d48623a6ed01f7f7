unit Colours;

interface

procedure RunColours;

implementation

procedure RunColours;
begin
  WriteLn('Colours');
end;

end.
